#include "shell/overlay_window.h"

#include "art/icon.h"
#include "platform/clipboard.h"
#include "shell/bitmap.h"
#include "shell/window_region.h"

namespace {

std::optional<TPoint> next_place;   // taken by the next window made
std::optional<TPoint> asked_place;  // the one it took, until it is made

TForm::Props SharedSettings(WindowLayout window) {
  if (next_place) {
    window.Left = next_place->X;
    window.Top = next_place->Y;
    window.Position = poDesigned;
    asked_place = next_place;
    next_place.reset();
  }
  return {.Caption = "Form1",
          .Left = window.Left,
          .Top = window.Top,
          .ClientWidth = window.ClientWidth,
          .ClientHeight = window.ClientHeight,
          .BorderStyle = bsNone,
          .BorderIcons = 0,
          .Position = window.Position,
          .Color = clBtnFace,
          .Font = {"Times New Roman", -8, clWindowText},
          .Icon = ToBitmap(art::AppIcon())};
}

// Disabling the focused button hands the focus to the window, and enabling it
// leaves it there (docs/developers.md, "A press leaves no focus").
void ResetFocus(TBitBtn& button) {
  button.Enabled = false;
  button.Enabled = true;
}

}  // namespace

void CaptionFromClient(TWMNCHitTest& message) {
  if (message.Result == HTCLIENT) message.Result = HTCAPTION;
}

OverlayWindow::OverlayWindow(const WindowLayout& window, ToolbarVariant toolbar)
    : TForm(SharedSettings(window)), toolbar_(toolbar) {
  if (!asked_place) return;
  // The place asked is the screen's, on whichever monitor holds the pointer.
  OpenAt(asked_place->X, asked_place->Y);
  asked_place.reset();
}

void OverlayWindow::FormCreate(TObject*) { Recut(); }

void OverlayWindow::Recut() { CutWindowToControls(*this); }

void OverlayWindow::WMNCHitTest(TWMNCHitTest& Message) {
  TForm::WMNCHitTest(Message);
  CaptionFromClient(Message);
}

// No bound. Where the variant says so, the pointer goes first, 6 pixels into
// the button at the window's new place (docs/developers.md, "The nudge").
void OverlayWindow::Nudge(TBitBtn& button, int dx, int dy) {
  if (toolbar_.nudge_moves_cursor)
    SetCursorPos(Left + dx + toolbar->Left + button.Left + 6, Top + dy + toolbar->Top + button.Top + 6);
  MoveBy(dx, dy);
  ResetFocus(button);
}

void OverlayWindow::MoveBy(int dx, int dy) {
  if (dx != 0) Left = Left + dx;
  if (dy != 0) Top = Top + dy;
}

void OverlayWindow::NudgeLeftClick(TObject*) { Nudge(*nudge_left, -1, 0); }
void OverlayWindow::NudgeRightClick(TObject*) { Nudge(*nudge_right, +1, 0); }
void OverlayWindow::NudgeUpClick(TObject*) { Nudge(*nudge_up, 0, -1); }
void OverlayWindow::NudgeDownClick(TObject*) { Nudge(*nudge_down, 0, +1); }

void OverlayWindow::StayOnTopClick(TObject*) {
  const TFormStyle style = top_most_ ? fsNormal : fsStayOnTop;
  FormStyle = style;
  Recut();  // before TopMost flips, so that a failed re-cut leaves it as it was
  top_most_ = style == fsStayOnTop;
  ResetFocus(*stay_on_top);
}

void OverlayWindow::CloseClick(TObject*) { Close(); }

void OverlayWindow::RedChipClick(TObject*) { RecolourLines(clRed); }
void OverlayWindow::BlueChipClick(TObject*) { RecolourLines(clBlue); }

void OverlayWindow::OpenNextAt(TPoint place) { next_place = place; }

void OverlayWindow::DoAsAskedWhenActive(const StartOptions& asked) {
  const TNotifyEvent own = OnActivate;
  OnActivate = [this, own, asked](TObject* Sender) {
    if (own) own(Sender);
    DoAsAsked(asked);
  };
}

void OverlayWindow::DoAsAsked(const StartOptions& asked) {
  if (asked.colour)
    if (TPanel* chip = ColourChip(*asked.colour)) FireEvent(chip->OnClick, chip);
  // Last: the toggle re-cuts the window as it stands after everything else.
  if (asked.on_top) FireEvent(stay_on_top->OnClick, stay_on_top);
}

std::optional<bool> OverlayWindow::AccessibleChecked(const TControl& control) {
  if (stay_on_top != nullptr && &control == stay_on_top) return top_most_;
  for (const LineColour colour : {LineColour::kRed, LineColour::kBlue})
    if (TPanel* chip = ColourChip(colour); chip != nullptr && &control == chip)
      return LinesColor() == static_cast<TColor>(chip->Color);
  return std::nullopt;
}

// --- what the guide keeps and copies ------------------------------------------

GuideState OverlayWindow::CurrentState() {
  GuideState state{.place = {Left, Top}, .on_top = top_most_};
  if (const std::optional<TColor> colour = LinesColor())
    state.colour = *colour == clRed ? LineColour::kRed : LineColour::kBlue;
  return state;
}

void OverlayWindow::KeepStateOnClose(const ProgramHelp& help) {
  help_ = &help;
  // A window never shown has no place of its own to keep.
  OnClose = [this](TObject*) {
    if (HasBeenShown()) SaveGuideState(*help_, CurrentState());
  };
}

void OverlayWindow::OpenWhereSaved(TPoint place, const StartOptions& asked) {
  const TPoint size = SizeAsAsked(asked);
  if (LiesOnOneMonitor({place.X, place.Y, place.X + size.X, place.Y + size.Y})) OpenAt(place.X, place.Y);
}

void OverlayWindow::CopyMeasure() {
  if (const std::optional<String> measure = Measure()) CopyToClipboard(*measure);
}

String OverlayWindow::AccessibleDescription() {
  const std::optional<String> measure = Measure();
  if (!measure || help_ == nullptr || help_->options.copies == nullptr) return "";
  return String("Ctrl+C copies ") + help_->options.copies + ": " + *measure;
}

// --- keys --------------------------------------------------------------------

void OverlayWindow::KeyDown(WORD& Key, TShiftState Shift) {
  if (WindowKey(Key, Shift)) Key = 0;
}

bool OverlayWindow::WindowKey(WORD key, TShiftState shift) {
  const bool ctrl = shift & ssCtrl, alt = shift & ssAlt;
  if (ctrl && !alt && (key == 'W' || key == 'Q')) {
    CloseClick(close_button);
    return true;
  }
  if (ctrl && !alt && key == 'C') {
    CopyMeasure();
    return true;
  }
  if (ctrl || alt) return false;
  // A nudge key leaves the pointer where it is, since the key never brought it
  // onto the button; ← → move the line guide too, though it has no such buttons,
  // so that its start can be placed without the mouse.
  const int step = shift & ssShift ? 10 : 1;
  auto nudge = [&](int dx, int dy) {
    MoveBy(dx, dy);
    return true;
  };
  auto click = [](TPanel* chip) {  // the centre grid has no chips
    if (chip == nullptr) return false;
    FireEvent(chip->OnClick, chip);
    return true;
  };
  switch (key) {
    case VK_LEFT: return nudge(-step, 0);
    case VK_RIGHT: return nudge(+step, 0);
    case VK_UP: return nudge(0, -step);
    case VK_DOWN: return nudge(0, +step);
    case 'T': FireEvent(stay_on_top->OnClick, stay_on_top); return true;  // the guide's own handler, as a click runs it
    case 'R': return click(ColourChip(LineColour::kRed));
    case 'B': return click(ColourChip(LineColour::kBlue));
    default: return false;
  }
}
