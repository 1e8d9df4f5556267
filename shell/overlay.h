#pragma once
// What every overlay window shares: the start and end of the program, the cut
// of the window down to its controls, and dragging by its own surface.
#include "art/picture.h"
#include "platform/forms.h"
#include "shell/command_line.h"

// Cuts the window to the union of its direct children. A framed window keeps
// its frame; controls inside a panel count only through the panel.
void CutWindowToControls(TForm& form);

// A press on the window's own surface (an image or label lying directly on
// it) lands on the caption, so it drags the window.
void CaptionFromClient(TWMNCHitTest& message);

// Answer the command line; then initialise, create the one window, run until
// it closes.
template <class T>
int RunOverlayProgram(int argc, char** argv, const ProgramHelp& help, T*& form) {
  if (const std::optional<int> status = AnswerCommandLine(argc, argv, help)) return *status;
  Application->Initialize();
  Application->CreateForm(form);
  return Application->Run();
}

TBitmap ToBitmap(const art::Picture& picture);
