// What the overlay window does whichever guide stands on it; each guide's own
// tests press its real toolbar.
#include <gtest/gtest.h>

#include <stdexcept>

#include "shell/overlay_window.h"

namespace {

// A window with the stay-on-top button alone, whose re-cut can be made to fail.
class SmallGuide : public OverlayWindow {
 public:
  SmallGuide() : OverlayWindow({.ClientWidth = 60, .ClientHeight = 20}, {.nudge_moves_cursor = true}) {
    toolbar = new TPanel({.Name = "Panel1", .Parent = this, .Left = 5, .Top = 2, .Width = 40, .Height = 16});
    stay_on_top = new TBitBtn({.Name = "BitBtn6", .Parent = toolbar, .Left = 2, .Top = 2, .Width = 15, .Height = 13});
  }
  void Recut() override {
    if (recut_fails) throw std::runtime_error("no region");
    OverlayWindow::Recut();
  }
  bool recut_fails = false;
};

TEST(OverlayForm, StayOnTopFlipsTopMostOnlyOnceTheRecutWentThrough) {
  SmallGuide form;
  form.Show();
  form.recut_fails = true;
  EXPECT_THROW(form.StayOnTopClick(form.stay_on_top), std::runtime_error);
  EXPECT_EQ(form.FormStyle, fsStayOnTop) << "the style changed before the re-cut";
  EXPECT_FALSE(form.TopMost) << "the failed re-cut leaves TopMost as it was";
  // The next click asks for the same band again, and this time completes.
  form.recut_fails = false;
  form.StayOnTopClick(form.stay_on_top);
  EXPECT_EQ(form.FormStyle, fsStayOnTop);
  EXPECT_TRUE(form.TopMost);
  form.StayOnTopClick(form.stay_on_top);
  EXPECT_EQ(form.FormStyle, fsNormal);
  EXPECT_FALSE(form.TopMost);
}

// A guide that binds a handler of its own to the stay-on-top button, as the
// row guide does (it thins its scroll bar again after the toggle).
class OwnToggleGuide : public SmallGuide {
 public:
  OwnToggleGuide() { stay_on_top->OnClick = Handler(&OwnToggleGuide::StayOnTopClick); }
  void StayOnTopClick(TObject* Sender) {
    OverlayWindow::StayOnTopClick(Sender);
    own_handler_saw.push_back(TopMost);
  }
  std::vector<bool> own_handler_saw;  // TopMost after each toggle
};

TEST(OverlayForm, TheTKeyPressesTheStayOnTopButtonThroughItsOwnHandler) {
  OwnToggleGuide form;
  form.Show();
  for (const bool expected : {true, false, true}) {
    WORD key = 'T';
    form.KeyDown(key, 0);
    EXPECT_EQ(key, 0) << "the window took the key";
    EXPECT_EQ(form.TopMost, expected);
    EXPECT_EQ(form.FormStyle, expected ? fsStayOnTop : fsNormal);
  }
  EXPECT_EQ(form.own_handler_saw, (std::vector<bool>{true, false, true}));
}

}  // namespace
