// What the overlay window does whichever guide stands on it; each guide's own
// tests press its real toolbar.
#include <gtest/gtest.h>

#include <stdexcept>

#include "shell/overlay_form.h"

namespace {

// A window with the stay-on-top button alone, whose re-cut can be made to fail.
class SmallGuide : public TOverlayForm {
 public:
  SmallGuide() : TOverlayForm({.ClientWidth = 60, .ClientHeight = 20}, {.nudge_moves_cursor = true}) {
    Panel1 = new TPanel({.Name = "Panel1", .Parent = this, .Left = 5, .Top = 2, .Width = 40, .Height = 16});
    BitBtn6 = new TBitBtn({.Name = "BitBtn6", .Parent = Panel1, .Left = 2, .Top = 2, .Width = 15, .Height = 13});
  }
  void FormCreate(TObject* Sender) override {
    if (recut_fails) throw std::runtime_error("no region");
    TOverlayForm::FormCreate(Sender);
  }
  bool recut_fails = false;
};

TEST(OverlayForm, StayOnTopFlipsTopMostOnlyOnceTheRecutWentThrough) {
  SmallGuide form;
  form.Show();
  form.recut_fails = true;
  EXPECT_THROW(form.BitBtn6Click(form.BitBtn6), std::runtime_error);
  EXPECT_EQ(form.FormStyle, fsStayOnTop) << "the style changed before the re-cut";
  EXPECT_FALSE(form.TopMost) << "the failed re-cut leaves TopMost as it was";
  // The next click asks for the same band again, and this time completes.
  form.recut_fails = false;
  form.BitBtn6Click(form.BitBtn6);
  EXPECT_EQ(form.FormStyle, fsStayOnTop);
  EXPECT_TRUE(form.TopMost);
  form.BitBtn6Click(form.BitBtn6);
  EXPECT_EQ(form.FormStyle, fsNormal);
  EXPECT_FALSE(form.TopMost);
}

}  // namespace
