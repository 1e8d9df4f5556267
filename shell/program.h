#pragma once
// The start and end of every guide program.
#include "platform/forms.h"
#include "shell/command_line.h"
#include "shell/overlay_form.h"

// Answer the command line; then initialise, create the one window (at the
// place the command line asked, if it did), do what else it asked as the
// window's own controls would, and run until the window closes.
template <class T>
int RunOverlayProgram(int argc, char** argv, const ProgramHelp& help, T*& form) {
  StartOptions asked;
  if (const std::optional<int> status = AnswerCommandLine(argc, argv, help, asked)) return *status;
  Application->Initialize();
  if (asked.at) TOverlayForm::OpenNextAt({asked.at->x, asked.at->y});
  Application->CreateForm(form);
  if (form != nullptr) form->DoAsAsked(asked);
  return Application->Run();
}
