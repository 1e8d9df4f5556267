#pragma once
// The start and end of every guide program.
#include "platform/forms.h"
#include "shell/command_line.h"

// Answer the command line; then initialise, create the one window, run until
// it closes.
template <class T>
int RunOverlayProgram(int argc, char** argv, const ProgramHelp& help, T*& form) {
  if (const std::optional<int> status = AnswerCommandLine(argc, argv, help)) return *status;
  Application->Initialize();
  Application->CreateForm(form);
  return Application->Run();
}
