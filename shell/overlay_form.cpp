#include "shell/overlay_form.h"

#include "art/icon.h"
#include "shell/bitmap.h"
#include "shell/window_region.h"

namespace {

std::optional<TPoint> next_place;  // taken by the next window made

TForm::Props SharedSettings(OverlayWindow window) {
  if (next_place) {
    window.Left = next_place->X;
    window.Top = next_place->Y;
    window.Position = poDesigned;
    next_place.reset();
  }
  return {.Caption = "Form1",
          .Left = window.Left, .Top = window.Top,
          .ClientWidth = window.ClientWidth, .ClientHeight = window.ClientHeight,
          .BorderStyle = bsNone,
          .BorderIcons = 0,
          .Position = window.Position,
          .Color = clBtnFace,
          .Font = {"Times New Roman", -8, clWindowText},
          .Icon = ToBitmap(art::AppIcon())};
}

// Disabling the focused button hands the focus to the window; enabling it
// again leaves it unfocused.
void ResetFocus(TBitBtn& button) {
  button.Enabled = false;
  button.Enabled = true;
}

}  // namespace

void CaptionFromClient(TWMNCHitTest& message) {
  if (message.Result == HTCLIENT) message.Result = HTCAPTION;
}

TOverlayForm::TOverlayForm(const OverlayWindow& window, ToolbarVariant toolbar)
    : TForm(SharedSettings(window)), toolbar_(toolbar) {}

void TOverlayForm::FormCreate(TObject*) { CutWindowToControls(*this); }

void TOverlayForm::WMNCHitTest(TWMNCHitTest& Message) {
  TForm::WMNCHitTest(Message);
  CaptionFromClient(Message);
}

// No bound; where the variant says so, the cursor lands 6 pixels into the
// button from the window's new place.
void TOverlayForm::Nudge(TBitBtn& button, int dx, int dy) {
  if (dx != 0) Left = Left + dx;
  if (dy != 0) Top = Top + dy;
  if (toolbar_.nudge_moves_cursor)
    SetCursorPos(Left + Panel1->Left + button.Left + 6, Top + Panel1->Top + button.Top + 6);
  ResetFocus(button);
}

void TOverlayForm::BitBtn1Click(TObject*) { Nudge(*BitBtn1, -1, 0); }
void TOverlayForm::BitBtn2Click(TObject*) { Nudge(*BitBtn2, +1, 0); }
void TOverlayForm::BitBtn3Click(TObject*) { Nudge(*BitBtn3, 0, -1); }
void TOverlayForm::BitBtn4Click(TObject*) { Nudge(*BitBtn4, 0, +1); }

void TOverlayForm::BitBtn6Click(TObject* Sender) {
  const TFormStyle style = top_most_ ? fsNormal : fsStayOnTop;
  FormStyle = style;
  FormCreate(Sender);  // the window of the new style has no region yet
  top_most_ = style == fsStayOnTop;
  ResetFocus(*BitBtn6);
}

void TOverlayForm::BitBtn7Click(TObject*) { Close(); }

void TOverlayForm::OpenNextAt(TPoint place) { next_place = place; }

void TOverlayForm::DoAsAskedWhenActive(const StartOptions& asked) {
  const TNotifyEvent own = OnActivate;
  OnActivate = [this, own, asked](TObject* Sender) {
    if (own) own(Sender);
    DoAsAsked(asked);
  };
}

void TOverlayForm::DoAsAsked(const StartOptions& asked) {
  if (asked.colour)
    if (TPanel* chip = ColourChip(*asked.colour)) FireEvent(chip->OnClick, chip);
  // Last: the toggle re-cuts the window as it stands after everything else.
  if (asked.on_top) FireEvent(BitBtn6->OnClick, BitBtn6);
}
