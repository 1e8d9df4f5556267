#pragma once
// The row guide's window: a vertical stripe strip with horizontal guide lines
// to its right, a height between 214 and 768 and 2 to 9 equal rows. The
// controls and the handlers are the extent guide's; the row guide adds the
// thinning of its scroll bar.
#include "shell/extent_guide_window.h"

class RowGuideWindow : public ExtentGuideWindow {
 public:
  RowGuideWindow();

  void FormActivate(TObject* Sender);
  // The overlay window's stay-on-top toggle, then the scroll bar thinned again.
  void StayOnTopClick(TObject* Sender);

 private:
  void ThinScrollBar();
};
