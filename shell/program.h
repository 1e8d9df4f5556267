#pragma once
// The start and end of every guide program.
#include "platform/forms.h"
#include "shell/command_line.h"
#include "shell/overlay_window.h"

// Answer the command line (with --restore, what the guide kept when it last
// closed fills in what the options leave unasked); then initialise, create
// the one window (at the place the command line asked or the kept one, if
// any), and run until it closes, when the window's state is kept. What else
// was asked, the window does as its own controls would once it is shown and
// active.
template <class Window>
int RunOverlayProgram(int argc, char** argv, const ProgramHelp& help) {
  StartOptions asked;
  if (const std::optional<int> status = AnswerCommandLine(argc, argv, help, asked)) return *status;
  const std::optional<GuideState> saved = asked.restore ? LoadGuideState(help) : std::nullopt;
  Application->Initialize();
  if (asked.at) OverlayWindow::OpenNextAt({asked.at->x, asked.at->y});
  Window* form = nullptr;
  Application->CreateForm(form);
  if (form == nullptr) return Application->Run();
  form->KeepStateOnClose(help);
  const StartOptions todo = saved ? WithSavedState(asked, *saved) : asked;
  if (saved && !asked.at) form->OpenWhereSaved(saved->place, todo);
  if (Asked(todo)) form->DoAsAskedWhenActive(todo);
  return Application->Run();
}
