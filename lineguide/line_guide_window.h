#pragma once
// The line guide's window: one long horizontal line running right from the
// top edge of a short stripe strip that carries the toolbar. The toolbar and
// its handlers are the overlay window's; the line guide nudges up and down
// only, and its chips recolour the long line alone.
#include "shell/overlay_window.h"

class LineGuideWindow : public OverlayWindow {
 public:
  LineGuideWindow();

  // The layout, in stored order (creation order; later windows lie above),
  // less the toolbar's toolbar and buttons, which the overlay window holds.
  TImage* Image25;
  TPanel* Panel3;
  TPanel* Panel2;
  TPanel* Panel4;
  TPanel* Panel6;
  TPanel* Panel7;
  TPanel* Panel8;
  TPanel* Panel9;
  TPanel* Panel10;
  TPanel* Panel11;
  TPanel* Panel12;
  TPanel* Panel13;

  void Panel2Click(TObject* Sender);
  void Panel3Click(TObject* Sender);

 protected:
  TPanel* ColourChip(LineColour colour) override { return colour == LineColour::kRed ? Panel2 : Panel3; }
  std::optional<TColor> LinesColor() override { return Panel13->Color; }             // the long line's
  std::optional<String> Measure() override { return IntToStr(Top + Panel13->Top); }  // the line's screen row
};
