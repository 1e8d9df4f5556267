#pragma once
// The centre grid's window: a fixed centring template of marks 40 pixels
// apart about a red centre mark, nested brackets that close each pair into a
// U, numbered labels on the marks and a striped strip carrying the toolbar.
#include "shell/overlay_window.h"

class CentreGridWindow : public OverlayWindow {
 public:
  CentreGridWindow();

  // Step n stands on the columns 40 n either side of the centre column; step 0
  // is the centre column alone, so its right-hand entries and its bracket stay
  // empty.
  static constexpr int kStepCount = 10;
  static constexpr int kLabelRowCount = 3;  // the rows at 16, 238 and 460
  enum Side { kLeft, kRight };

  TImage* strip = nullptr;  // along the bottom, under the toolbar
  TImage* marks[kStepCount][2] = {};
  TImage* brackets[kStepCount] = {};  // each joins the feet of its step's two marks
  TLabel* labels[kStepCount][kLabelRowCount][2] = {};

 protected:
  // The screen point of the template's middle pixel, on the centre mark.
  std::optional<String> Measure() override {
    return IntToStr(Left + ClientWidth / 2) + "," + IntToStr(Top + ClientHeight / 2);
  }
};
