#pragma once
// The measuring logic of the row and column guides, one axis apart: the
// extent P set by the scroll bar, and N equal parts set by the drop-down.
#include <array>

#include "platform/forms.h"

enum class Axis {
  Vertical,    // the row guide: lines stand at a Top, the extent is a Height
  Horizontal,  // the column guide: lines stand at a Left, the extent is a Width
};

struct ExtentGuide {
  Axis axis;
  int min_extent;  // the scroll bar's Min; the window is resized only above it
  TForm* form;
  TImage* strip;
  TScrollBar* bar;
  TComboBox* division;
  std::array<TPanel*, 10> lines;  // the near edge line, the far edge line, then dividers 1 to 8
};

// The window (above the minimum), the strip and the far edge line follow P;
// with 2 to 9 parts the dividers in use follow too.
void UpdateExtent(const ExtentGuide& guide, int division_count);

// Reads the drop-down, stores the number in `division_count` whatever it is,
// and with 2 to 9 parks the unused dividers (in ascending order) before it
// places the others. Raises EConvertError, changing nothing, when the text is
// not a number.
void Divide(const ExtentGuide& guide, int& division_count);

// All ten lines, parked ones included.
void ColourLines(const ExtentGuide& guide, TColor colour);
