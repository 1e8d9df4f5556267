// A window manager may move a window to answer a resize that asked for no
// move (xfwm4 keeps a window that grows past the screen's edge on the screen).
// However fast the steps come, the guide ends where the same steps taken one
// by one leave it: no later request carries back a place the manager left.
#include <gtest/gtest.h>

#include <signal.h>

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
};

const Growth kGrowths[] = {
    {"rowguide_two", ROWGUIDE_BINARY, false, {"--at", "600,400", "--height", "675"}, 675, 2, false},
    {"rowguide_four", ROWGUIDE_BINARY, false, {"--at", "600,400", "--height", "675"}, 675, 4, false},
    {"colguide_two", COLGUIDE_BINARY, true, {"--at", "915,279", "--width", "1000"}, 1000, 2, true},
};

void PrintTo(const Growth* g, std::ostream* os) { *os << g->name; }

class ManagerMoves : public ::testing::TestWithParam<const Growth*> {
 protected:
  GuideWindow Started() { return GuideWindow(growth.binary, Desktop{.arguments = growth.arguments}); }
  void ReadyForKeys(GuideWindow& g) {
    desk::MovePointer(g.x(), {5, 5});
    // Out of the column guide's drop-down: its keys are the window's from here.
    if (growth.drop_down_focused) desk::KeyTap(g.x(), XK_Escape);
  }
  int Extent(GuideWindow& g) {
    const Rect r = g.Geometry();
    return growth.upright_lines ? r.width : r.height;
  }
  // Ten longer, by the key.
  void Step(GuideWindow& g) { desk::KeyTap(g.x(), XK_Next, ShiftMask); }

  const Growth& growth = *GetParam();
};

TEST_P(ManagerMoves, StepsPastTheEdgeFasterThanTheManagerAnswersEndWhereSlowStepsDo) {
  GuideWindow slow = Started();
  if (!slow.x().has_window_manager()) GTEST_SKIP() << "no window manager to move the window";
  if (slow.x().nested()) GTEST_SKIP() << "mutter is the seat too: stopped, it passes on no input";
  ReadyForKeys(slow);
  ASSERT_EQ(Extent(slow), growth.extent);
  const int grown = growth.extent + 10 * growth.steps;
  for (int p = growth.extent + 10; p <= grown; p += 10) {
    Step(slow);
    ASSERT_TRUE(slow.WaitFor([&] { return Extent(slow) == p; })) << slow.Geometry();
  }
  const Rect expected = slow.Geometry();

  // Every step goes out while the manager is stopped (as a busy machine holds
  // one up), so none is answered before the next is asked; it is let go well
  // within the second the program gives a manager to answer.
  GuideWindow fast = Started();
  ReadyForKeys(fast);
  ASSERT_EQ(Extent(fast), growth.extent);
  kill(fast.x().wm_pid(), SIGSTOP);
  for (int i = 0; i < growth.steps; ++i) Step(fast);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  kill(fast.x().wm_pid(), SIGCONT);
  EXPECT_TRUE(fast.WaitFor([&] { return fast.Geometry() == expected; }))
      << "the window stands at " << fast.Geometry() << ", taken slowly at " << expected;
  // And stays there: nothing still on its way moves it back.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(fast.Geometry(), expected);
}

INSTANTIATE_TEST_SUITE_P(Guides, ManagerMoves, ::testing::ValuesIn([] {
                           std::vector<const Growth*> all;
                           for (const Growth& g : kGrowths) all.push_back(&g);
                           return all;
                         }()),
                         [](const ::testing::TestParamInfo<const Growth*>& info) { return info.param->name; });

}  // namespace
}  // namespace guides
