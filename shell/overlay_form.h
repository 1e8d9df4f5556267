#pragma once
// The window every guide stands on: frameless, cut to its controls, dragged by
// its own surface, with the toolbar's one-pixel nudges, stay-on-top toggle and
// close button. A guide's TForm1 derives from it (the row and column guides
// through TExtentGuideForm), lays out its controls and binds these handlers.
#include <optional>

#include "platform/forms.h"
#include "shell/command_line.h"

// What a guide's window has of its own; every other window setting is shared.
struct OverlayWindow {
  int Left = 0, Top = 0;  // used only where Position is poDesigned
  int ClientWidth = 0, ClientHeight = 0;
  TPosition Position = poDesigned;
};

struct ToolbarVariant {
  bool nudge_moves_cursor;  // every guide but the centre grid
};

// A press on the window's own surface (an image or label lying directly on
// it) lands on the caption, so it drags the window.
void CaptionFromClient(TWMNCHitTest& message);

class TOverlayForm : public TForm {
 public:
  // The toolbar. The line guide nudges up and down only: its BitBtn1 and
  // BitBtn2 stay empty, and it binds no handler to them.
  TPanel* Panel1 = nullptr;
  TBitBtn* BitBtn1 = nullptr;
  TBitBtn* BitBtn2 = nullptr;
  TBitBtn* BitBtn3 = nullptr;
  TBitBtn* BitBtn4 = nullptr;
  TBitBtn* BitBtn6 = nullptr;
  TBitBtn* BitBtn7 = nullptr;

 private:
  bool GetTopMost() const { return top_most_; }

 public:
  // True exactly while the window stays on top; only BitBtn6Click changes it.
  Property<TOverlayForm, bool, &TOverlayForm::GetTopMost> TopMost{this};

  // The one re-cut: the window region from the direct children. A guide that
  // writes more after the cut (the extent label) overrides it.
  virtual void FormCreate(TObject* Sender);
  void WMNCHitTest(TWMNCHitTest& Message) override;
  void BitBtn1Click(TObject* Sender);  // left
  void BitBtn2Click(TObject* Sender);  // right
  void BitBtn3Click(TObject* Sender);  // up
  void BitBtn4Click(TObject* Sender);  // down
  // Switches the stacking band, re-cuts the window, and flips TopMost only
  // once the re-cut went through.
  void BitBtn6Click(TObject* Sender);
  void BitBtn7Click(TObject* Sender);

  // The next window made opens with its top-left corner at `place`, instead
  // of where its layout puts it (centred, or at its stored place).
  static void OpenNextAt(TPoint place);
  // What the command line asked, done on the window's first activation, as
  // a user would: once it is shown and placed at its laid-out size, so that
  // where a long extent leaves the window is the window manager's answer to
  // the same resize the scroll bar asks for.
  void DoAsAskedWhenActive(const StartOptions& asked);
  // The same at once, through the controls' own events: a guide's chip
  // clicked, and the stay-on-top button pressed. A guide with more controls
  // does more.
  virtual void DoAsAsked(const StartOptions& asked);

 protected:
  TOverlayForm(const OverlayWindow& window, ToolbarVariant toolbar);
  // The chip that turns the lines `colour`; none where the colours are fixed.
  virtual TPanel* ColourChip(LineColour) { return nullptr; }

 private:
  void Nudge(TBitBtn& button, int dx, int dy);

  const ToolbarVariant toolbar_;
  bool top_most_ = false;
};
