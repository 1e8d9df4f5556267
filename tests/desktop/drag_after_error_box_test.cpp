// Dragging by the strip when a modal box comes up in the middle of the drag.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "guide_window.h"

namespace guides {
namespace {

// Without a window manager the window follows the pointer itself, so a
// release it never sees could leave it following.
TEST(RowGuideDragWithoutWindowManager, AReleaseTakenByAnErrorBoxEndsTheDragAndNoLaterDragByAnotherButtonMovesIt) {
  GuideWindow g(ROWGUIDE_BINARY, false);
  auto error_box = [&]() -> Window {
    for (Window w : g.app().Windows())
      if (w != g.window()) return w;
    return 0;
  };
  g.Click(10, 22);  // the field takes the keys
  desk::KeyTap(g.x(), XK_End);
  const Point start = g.Origin();
  desk::MovePointer(g.x(), g.At(38, 190));
  desk::Press(g.x(), Button1);
  desk::MovePointer(g.x(), g.At(38 + 5, 190 + 5));
  ASSERT_TRUE(g.WaitFor([&] { return g.Origin() == Point{start.x + 5, start.y + 5}; })) << g.Origin();
  // A key in the field while the button is held: "rowx" does not convert.
  desk::KeyTap(g.x(), XK_x);
  Window box = 0;
  ASSERT_TRUE(g.WaitFor([&] { return (box = error_box()) != 0 && desk::WindowViewable(g.x(), box); }));
  desk::Release(g.x(), Button1);  // the box takes it
  // With no window manager the box gives itself the keyboard focus; a key
  // sent before that would go to the window beneath.
  ASSERT_TRUE(g.WaitFor([&] {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(g.x().dpy(), &focus, &revert);
    return focus == box;
  })) << "the box never took the keyboard focus";
  desk::KeyTap(g.x(), XK_Return);
  ASSERT_TRUE(g.WaitFor([&] { return !desk::WindowViewable(g.x(), box); }));
  const Point after = g.Origin();
  EXPECT_EQ(after, (Point{start.x + 5, start.y + 5}));

  // Later drags by the right and the middle button, and a plain move.
  desk::Drag(g.x(), g.At(38, 190), g.At(38 + 60, 190 + 40), 10, Button3);
  desk::Drag(g.x(), g.At(38, 190), g.At(38 - 30, 190 - 20), 10, Button2);
  desk::MovePointer(g.x(), g.At(100, 100));
  EXPECT_EQ(g.Origin(), after) << "only a left press on the strip drags";
  // And a real drag still works.
  desk::Drag(g.x(), g.At(38, 190), g.At(38 + 20, 190 + 10), 10);
  EXPECT_TRUE(g.WaitFor([&] { return g.Origin() == Point{after.x + 20, after.y + 10}; })) << g.Origin();
}

}  // namespace
}  // namespace guides
