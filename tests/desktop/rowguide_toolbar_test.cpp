#include <gtest/gtest.h>

#include "extent_guide.h"

namespace guides {
namespace {

// Where the programs' own X server has the pointer: under mutter XWayland's,
// which a program's warp moves and mutter's seat does not.
Point ProgramsPointer(GuideWindow& g) {
  Window root = 0, child = 0;
  int x = 0, y = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  XQueryPointer(g.x().dpy(), g.x().root(), &root, &child, &x, &y, &wx, &wy, &mask);
  return {x, y};
}

TEST(RowGuideToolbar, NudgingPastTheScreenEdgeIsAllowed) {
  // Opened 30 pixels below the top of the screen, then nudged past it. (Not
  // dragged there: under mutter a drag under load can end a step off, as
  // docs/developers.md tells.)
  ExtentGuideScreen s{kRowGuide, Desktop{.arguments = {"--at=704,30"}}};
  GuideWindow& g = s.g;
  ASSERT_TRUE(g.WaitFor([&] { return g.Origin() == Point{704, 30}; })) << g.Origin();
  if (g.x().nested()) {
    // Each nudge warps XWayland's pointer (its last effect), which mutter's
    // seat does not see: a warp handled late would pull the next click back
    // onto the up button. So each click waits for the warp before the next,
    // as a hand waits for the pointer (docs/developers.md). The clicks go a
    // pixel apart in turn: at one place the seat passes no motion, XWayland's
    // pointer stays where the last warp put it, and the wait would be over
    // before the click was handled (then the down click below, moved onto its
    // button, was pulled back onto the up button by the last up nudge's warp).
    for (int i = 0; i < 37; ++i) {
      s.Click(kRowGuide.up, {7 + i % 2, 6});
      ASSERT_TRUE(g.WaitFor([&] { return ProgramsPointer(g).x - g.Origin().x == kRowGuide.up.pointer.x; }))
          << "click " << i + 1 << ": XWayland's pointer at " << ProgramsPointer(g);
    }
  } else {
    for (int i = 0; i < 37; ++i) s.Click(kRowGuide.up, {7, 6});
  }
  if (g.x().window_manager() == desk::WindowManager::kMutter) {
    // mutter keeps a window's top edge on the screen, where a title bar would
    // be: the nudges take the guide to the top and no further. The down nudge
    // after them, handled after all of them, starts from where the window
    // really is, as after any move the guide did not make itself.
    ASSERT_TRUE(g.WaitFor([&] { return g.Origin().y == 0; })) << g.Origin();
    s.Click(kRowGuide.down, {7, 6});
    EXPECT_TRUE(g.WaitFor([&] { return g.Origin().y == 1; }))
        << "one down nudge after seven refused up nudges: the window at " << g.Origin();
    return;
  }
  ASSERT_TRUE(g.WaitFor([&] { return g.Origin().y == -7; })) << g.Origin();
  EXPECT_TRUE(g.WaitFor([&] { return g.PointerInWindow() == Point{25, 87}; }))
      << "the pointer still lands on the button, not at " << g.PointerInWindow();
}

}  // namespace
}  // namespace guides
