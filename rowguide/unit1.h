#pragma once
// The row guide's window: a vertical stripe strip with horizontal guide lines
// to its right, a height between 214 and 768 and 2 to 9 equal rows. The
// controls and the handlers are the extent guide's; the row guide adds the
// thinning of its scroll bar.
#include "shell/extent.h"

class TForm1 : public TExtentGuideForm {
 public:
  TForm1();

  void FormActivate(TObject* Sender);
  // The overlay window's stay-on-top toggle, then the scroll bar thinned again.
  void BitBtn6Click(TObject* Sender);

 private:
  void ThinScrollBar();
};

extern TForm1* Form1;
