#pragma once
// The line guide's window: one long horizontal line running right from the
// top edge of a short stripe strip that carries the toolbar. The toolbar, the
// chips and their handlers are the overlay window's; the line guide nudges up
// and down only, and its chips recolour the long line alone.
#include <array>

#include "shell/overlay_window.h"

class LineGuideWindow : public OverlayWindow {
 public:
  LineGuideWindow();

  // The layout, in stored order (creation order; later windows lie above),
  // less the toolbar, its buttons and the chips, which the overlay window holds.
  TImage* strip = nullptr;
  std::array<TPanel*, 8> short_lines{};  // all under the long line, never changed
  TPanel* long_line = nullptr;

 protected:
  void RecolourLines(TColor colour) override;
  std::optional<TColor> LinesColor() override { return long_line->Color; }             // the long line's
  std::optional<String> Measure() override { return IntToStr(Top + long_line->Top); }  // the line's screen row
};
