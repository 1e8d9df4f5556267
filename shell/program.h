#pragma once
// The start and end of every guide program.
#include "platform/forms.h"
#include "shell/command_line.h"
#include "shell/overlay_form.h"

// Answer the command line; then initialise, create the one window (at the
// place the command line asked, if it did), and run until it closes; what
// else the command line asked, the window does as its own controls would
// once it is shown and active.
template <class T>
int RunOverlayProgram(int argc, char** argv, const ProgramHelp& help, T*& form) {
  StartOptions asked;
  if (const std::optional<int> status = AnswerCommandLine(argc, argv, help, asked)) return *status;
  Application->Initialize();
  if (asked.at) TOverlayForm::OpenNextAt({asked.at->x, asked.at->y});
  Application->CreateForm(form);
  if (form != nullptr && Asked(asked)) form->DoAsAskedWhenActive(asked);
  return Application->Run();
}
