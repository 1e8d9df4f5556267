// A window manager may move a window to answer a resize that asked for no
// move (xfwm4 keeps a window that grows past the screen's edge on the screen).
// However fast the steps come, the guide ends where the same steps taken one
// by one leave it: no later request carries back a place the manager left,
// and the manager shows the whole of the window there, far edge line and all.
#include <gtest/gtest.h>

#include <signal.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "guide_window.h"

namespace guides {
namespace {

struct Growth {
  const char* name;
  const char* binary;
  bool upright_lines;  // the column guide's extent is its width
  // Where it opens and how long, its far edge 5 pixels inside the 1920 x 1080
  // screen: every step of ten then takes it past the edge.
  std::vector<std::string> arguments;
  int extent;
  int steps;
  bool drop_down_focused;  // the column guide's drop-down has the focus at start
  int read_at;             // the column (row guide) or row (column guide) the lines are read along
};

const Growth kGrowths[] = {
    {"rowguide_two", ROWGUIDE_BINARY, false, {"--at", "600,400", "--height", "675"}, 675, 2, false, 300},
    {"rowguide_four", ROWGUIDE_BINARY, false, {"--at", "600,400", "--height", "675"}, 675, 4, false, 300},
    {"colguide_two", COLGUIDE_BINARY, true, {"--at", "915,279", "--width", "1000"}, 1000, 2, true, 100},
};

void PrintTo(const Growth* g, std::ostream* os) { *os << g->name; }

class ManagerMoves : public ::testing::TestWithParam<const Growth*> {
 protected:
  GuideWindow Started() { return GuideWindow(growth.binary, Desktop{.arguments = growth.arguments}); }
  void ReadyForKeys(GuideWindow& g) {
    desk::MovePointer(g.x(), {5, 5});
    if (!growth.drop_down_focused) return;
    // Out of the column guide's drop-down: its keys are the window's from
    // here, once a step there and back has come through.
    desk::KeyTap(g.x(), XK_Escape);
    desk::KeyTap(g.x(), XK_Next);
    ASSERT_TRUE(g.WaitFor([&] { return Extent(g) == growth.extent + 1; })) << g.Geometry();
    desk::KeyTap(g.x(), XK_Prior);
    ASSERT_TRUE(g.WaitFor([&] { return Extent(g) == growth.extent; })) << g.Geometry();
  }
  int Extent(GuideWindow& g) {
    const Rect r = g.Geometry();
    return growth.upright_lines ? r.width : r.height;
  }
  // Where the blue lines stand across the window on the screen.
  std::vector<int> LinesNow(GuideWindow& g) {
    const desk::Image shot = g.Shot();
    if (!growth.upright_lines) return RowsOfColour(shot, growth.read_at, kBlue);
    std::vector<int> at;
    for (int x = 0; x < shot.width(); ++x)
      if (shot.pixel(x, growth.read_at) == kBlue) at.push_back(x);
    return at;
  }
  ::testing::AssertionResult EdgeLinesShown(GuideWindow& g) {
    const std::vector<int> expected{0, Extent(g) - 1};
    std::vector<int> seen;
    if (g.WaitFor([&] { return (seen = LinesNow(g)) == expected; })) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "the window is " << Extent(g) << " long, its lines at";
    for (int at : seen) failure << " " << at;
    return failure;
  }
  // Ten longer, by the key.
  void Step(GuideWindow& g) { desk::KeyTap(g.x(), XK_Next, ShiftMask); }
  // The same key through the X server the guide runs on, not a window
  // manager's seat: under mutter, which is the seat, a stopped mutter passes
  // on no input, while its XWayland still takes its own XTest's.
  void StepPastTheSeat(GuideWindow& g) {
    Display* d = g.x().dpy();
    const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L), next = XKeysymToKeycode(d, XK_Next);
    XTestFakeKeyEvent(d, shift, True, CurrentTime);
    XTestFakeKeyEvent(d, next, True, CurrentTime);
    XTestFakeKeyEvent(d, next, False, CurrentTime);
    XTestFakeKeyEvent(d, shift, False, CurrentTime);
    XSync(d, False);
  }

  const Growth& growth = *GetParam();
};

TEST_P(ManagerMoves, StepsPastTheEdgeFasterThanTheManagerAnswersEndWhereSlowStepsDo) {
  GuideWindow slow = Started();
  if (!slow.x().has_window_manager()) GTEST_SKIP() << "no window manager to move the window";
  ASSERT_NO_FATAL_FAILURE(ReadyForKeys(slow));
  ASSERT_EQ(Extent(slow), growth.extent);
  const int grown = growth.extent + 10 * growth.steps;
  for (int p = growth.extent + 10; p <= grown; p += 10) {
    Step(slow);
    ASSERT_TRUE(slow.WaitFor([&] { return Extent(slow) == p; })) << slow.Geometry();
  }
  const Rect expected = slow.Geometry();
  ASSERT_TRUE(EdgeLinesShown(slow)) << "taken slowly";

  // Every step goes out while the manager is stopped (as a busy machine holds
  // one up), so none is answered before the next is asked; it is let go well
  // within the second the program gives a manager to answer.
  GuideWindow fast = Started();
  ASSERT_NO_FATAL_FAILURE(ReadyForKeys(fast));
  ASSERT_EQ(Extent(fast), growth.extent);
  kill(fast.x().wm_pid(), SIGSTOP);
  for (int i = 0; i < growth.steps; ++i) StepPastTheSeat(fast);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  kill(fast.x().wm_pid(), SIGCONT);
  EXPECT_TRUE(fast.WaitFor([&] { return fast.Geometry() == expected; }))
      << "the window stands at " << fast.Geometry() << ", taken slowly at " << expected;
  // And stays there: nothing still on its way moves it back.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(fast.Geometry(), expected);
  // A compositing manager shows the window within the shape it last heard
  // of, cut to the size the window had then.
  EXPECT_TRUE(EdgeLinesShown(fast));
}

INSTANTIATE_TEST_SUITE_P(Guides, ManagerMoves, ::testing::ValuesIn([] {
                           std::vector<const Growth*> all;
                           for (const Growth& g : kGrowths) all.push_back(&g);
                           return all;
                         }()),
                         [](const ::testing::TestParamInfo<const Growth*>& info) { return info.param->name; });

}  // namespace
}  // namespace guides
