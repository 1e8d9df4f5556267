#pragma once
// The window every guide stands on: frameless, cut to its controls, dragged by
// its own surface, with the toolbar's one-pixel nudges, stay-on-top toggle and
// close button. A guide's window class derives from it (the row and column guides
// through ExtentGuideWindow), lays out its controls and binds these handlers.
#include <optional>

#include "platform/forms.h"
#include "shell/command_line.h"
#include "shell/guide_state.h"

// What a guide's window has of its own; every other window setting is shared.
struct WindowLayout {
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

class OverlayWindow : public TForm {
 public:
  // The toolbar. The line guide has up and down buttons only: its nudge_left
  // and nudge_right stay empty, and it binds no handler to them.
  TPanel* toolbar = nullptr;
  TBitBtn* nudge_left = nullptr;
  TBitBtn* nudge_right = nullptr;
  TBitBtn* nudge_up = nullptr;
  TBitBtn* nudge_down = nullptr;
  TBitBtn* stay_on_top = nullptr;
  TBitBtn* close_button = nullptr;
  // The colour chips; the centre grid has none.
  TPanel* red_chip = nullptr;
  TPanel* blue_chip = nullptr;

  // What a screen reader calls the toolbar's buttons and the colour chips:
  // what each does.
  static constexpr const char* kMoveLeftName = "Move left one pixel";
  static constexpr const char* kMoveRightName = "Move right one pixel";
  static constexpr const char* kMoveUpName = "Move up one pixel";
  static constexpr const char* kMoveDownName = "Move down one pixel";
  static constexpr const char* kStayOnTopName = "Stay on top";
  static constexpr const char* kCloseName = "Close";
  static constexpr const char* kRedChipName = "Red";
  static constexpr const char* kBlueChipName = "Blue";

 private:
  bool GetTopMost() const { return top_most_; }

 public:
  // True exactly while the window stays on top; only StayOnTopClick changes it.
  Property<OverlayWindow, bool, &OverlayWindow::GetTopMost> TopMost{this};

  // Runs once, when the window is made: its first cut.
  void FormCreate(TObject* Sender);
  // The one re-cut: the window region from the direct children as they stand.
  // Every path that moves or resizes a control ends with it. A guide that
  // writes more after the cut (the extent label) overrides it.
  virtual void Recut();
  void WMNCHitTest(TWMNCHitTest& Message) override;
  void NudgeLeftClick(TObject* Sender);   // left
  void NudgeRightClick(TObject* Sender);  // right
  void NudgeUpClick(TObject* Sender);     // up
  void NudgeDownClick(TObject* Sender);   // down
  // Switches the stacking band, re-cuts the window, and flips TopMost only
  // once the re-cut went through.
  void StayOnTopClick(TObject* Sender);
  void CloseClick(TObject* Sender);
  void RedChipClick(TObject* Sender);
  void BlueChipClick(TObject* Sender);

  // The window's keys, each doing what its button or chip does: the arrows
  // nudge by one pixel (with Shift by ten) where the guide has that nudge
  // button, and leave the pointer where it is; T stays on top; R and B are
  // the red and blue chips; Ctrl+W and Ctrl+Q close; Ctrl+C copies what the
  // guide measures.
  void KeyDown(WORD& Key, TShiftState Shift) override;

  // For a screen reader: the stay-on-top button is on while the window stays
  // on top, and the chip of the lines' colour is the one chosen.
  std::optional<bool> AccessibleChecked(const TControl& control) override;
  // For a screen reader: what Ctrl+C would copy, and its text now.
  String AccessibleDescription() override;

  // Ctrl+C: what the guide measures, as text, on the clipboard and in the
  // primary selection.
  void CopyMeasure();
  // How the window stands now, for the next --restore.
  virtual GuideState CurrentState();
  // The guide is `help`'s: its close keeps the window's state, once the
  // window has been shown, and Ctrl+C and the screen reader say what it
  // copies.
  void KeepStateOnClose(const ProgramHelp& help);
  // Opens the window at the saved place where the whole window, as `asked`
  // leaves it, lies on one monitor; elsewhere it opens as designed.
  void OpenWhereSaved(TPoint place, const StartOptions& asked);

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
  OverlayWindow(const WindowLayout& window, ToolbarVariant toolbar);
  // What the chips colour: the lines of the extent guides, the line guide's long line.
  virtual void RecolourLines(TColor) {}
  // The colour the chips set the lines to now; none where there are no chips.
  virtual std::optional<TColor> LinesColor() { return std::nullopt; }
  // What the guide measures now, as Ctrl+C copies it; none where it
  // measures nothing.
  virtual std::optional<String> Measure() { return std::nullopt; }
  // The window's size once `asked` is done.
  virtual TPoint SizeAsAsked(const StartOptions&) { return {ClientWidth, ClientHeight}; }

 private:
  // The chip that turns the lines `colour`; none where the colours are fixed.
  TPanel* ColourChip(LineColour colour) const { return colour == LineColour::kRed ? red_chip : blue_chip; }
  void Nudge(TBitBtn& button, int dx, int dy);
  void MoveBy(int dx, int dy);
  bool WindowKey(WORD key, TShiftState shift);

  const ToolbarVariant toolbar_;
  bool top_most_ = false;
  const ProgramHelp* help_ = nullptr;
};
