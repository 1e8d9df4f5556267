#pragma once
// The column guide's window: a horizontal stripe strip along the bottom with
// vertical guide lines standing on it, a width between 213 and 1024 and 2 to 9
// equal columns. The row guide turned through a right angle: the controls and
// the handlers are the extent guide's.
#include "shell/extent_guide_window.h"

class ColumnGuideWindow : public ExtentGuideWindow {
 public:
  ColumnGuideWindow();
};
