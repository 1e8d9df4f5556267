// A window manager may move a window to answer a resize that asked for no
// move (xfwm4 keeps a window that grows past the screen's edge on the screen).
// However fast the steps come, nudges among them, the guide ends where the
// same presses taken one by one leave it: no later step carries back a place
// the manager left, and the manager shows the whole of the window there, far
// edge line and all.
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

// A key pressed with Shift: a step ten longer (Page Down) or a nudge ten to
// the right (Right).
struct Press {
  KeySym key;
  int across;  // how far it moves the window across the extent
  int longer;  // how much longer it makes the window
};
constexpr Press kStep{XK_Next, 0, 10}, kNudgeRight{XK_Right, 10, 0};

// A guide opened with its far edge 5 pixels inside the 1920 x 1080 screen:
// every step of ten then takes it past the edge.
struct GuideAtTheEdge {
  const char* binary;
  bool upright_lines;  // the column guide's extent is its width
  const char* at;
  const char* extent_option;
  int extent;
  bool drop_down_focused;  // the column guide's drop-down has the focus at start
  int read_at;             // the column (row guide) or row (column guide) the lines are read along
  std::vector<std::string> Arguments() const { return {"--at", at, extent_option, std::to_string(extent)}; }
};

const GuideAtTheEdge kRowGuideAtTheEdge{ROWGUIDE_BINARY, false, "600,400", "--height", 675, false, 300};
const GuideAtTheEdge kColumnGuideAtTheEdge{COLGUIDE_BINARY, true, "915,279", "--width", 1000, true, 100};

struct Growth {
  const char* name;
  const GuideAtTheEdge* guide;
  std::vector<Press> presses;
};

const Growth kGrowths[] = {
    {"rowguide_two", &kRowGuideAtTheEdge, {kStep, kStep}},
    {"rowguide_four", &kRowGuideAtTheEdge, {kStep, kStep, kStep, kStep}},
    {"colguide_two", &kColumnGuideAtTheEdge, {kStep, kStep}},
    // Nudges and steps in turn, each asked before the one before it is
    // answered: a step takes no nudge back.
    {"rowguide_nudge_step", &kRowGuideAtTheEdge, {kNudgeRight, kStep, kNudgeRight, kStep}},
};

void PrintTo(const Growth* g, std::ostream* os) { *os << g->name; }

class ManagerMoves : public ::testing::TestWithParam<const Growth*> {
 protected:
  GuideWindow Started() { return GuideWindow(guide.binary, Desktop{.arguments = guide.Arguments()}); }
  void ReadyForKeys(GuideWindow& g) {
    desk::MovePointer(g.x(), {5, 5});
    if (!guide.drop_down_focused) return;
    // Out of the column guide's drop-down: its keys are the window's from
    // here, once a step there and back has come through.
    desk::KeyTap(g.x(), XK_Escape);
    desk::KeyTap(g.x(), XK_Next);
    ASSERT_TRUE(g.WaitFor([&] { return Extent(g) == guide.extent + 1; })) << g.Geometry();
    desk::KeyTap(g.x(), XK_Prior);
    ASSERT_TRUE(g.WaitFor([&] { return Extent(g) == guide.extent; })) << g.Geometry();
  }
  int Extent(GuideWindow& g) {
    const Rect r = g.Geometry();
    return guide.upright_lines ? r.width : r.height;
  }
  // Where the blue lines stand across the window on the screen.
  std::vector<int> LinesNow(GuideWindow& g) {
    const desk::Image shot = g.Shot();
    if (!guide.upright_lines) return RowsOfColour(shot, guide.read_at, kBlue);
    std::vector<int> at;
    for (int x = 0; x < shot.width(); ++x)
      if (shot.pixel(x, guide.read_at) == kBlue) at.push_back(x);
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
  int AcrossOf(GuideWindow& g) { return guide.upright_lines ? g.Origin().y : g.Origin().x; }
  void PressThroughTheSeat(GuideWindow& g, const Press& press) { desk::KeyTap(g.x(), press.key, ShiftMask); }
  // The same key through the X server the guide runs on, not a window
  // manager's seat: under mutter, which is the seat, a stopped mutter passes
  // on no input, while its XWayland still takes its own XTest's.
  void PressPastTheSeat(GuideWindow& g, const Press& press) {
    Display* d = g.x().dpy();
    const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L), key = XKeysymToKeycode(d, press.key);
    XTestFakeKeyEvent(d, shift, True, CurrentTime);
    XTestFakeKeyEvent(d, key, True, CurrentTime);
    XTestFakeKeyEvent(d, key, False, CurrentTime);
    XTestFakeKeyEvent(d, shift, False, CurrentTime);
    XSync(d, False);
  }

  const Growth& growth = *GetParam();
  const GuideAtTheEdge& guide = *growth.guide;
};

TEST_P(ManagerMoves, PressesFasterThanTheManagerAnswersEndWhereSlowOnesDo) {
  GuideWindow slow = Started();
  if (!slow.x().has_window_manager()) GTEST_SKIP() << "no window manager to move the window";
  ASSERT_NO_FATAL_FAILURE(ReadyForKeys(slow));
  ASSERT_EQ(Extent(slow), guide.extent);
  int extent = guide.extent, across = AcrossOf(slow);
  for (const Press& press : growth.presses) {
    PressThroughTheSeat(slow, press);
    extent += press.longer, across += press.across;
    ASSERT_TRUE(slow.WaitFor([&] { return Extent(slow) == extent && AcrossOf(slow) == across; })) << slow.Geometry();
  }
  const Rect expected = slow.Geometry();
  ASSERT_TRUE(EdgeLinesShown(slow)) << "taken slowly";

  // Every press goes out while the manager is stopped (as a busy machine holds
  // one up), so none is answered before the next is asked; it is let go well
  // within the second the program gives a manager to answer.
  GuideWindow fast = Started();
  ASSERT_NO_FATAL_FAILURE(ReadyForKeys(fast));
  ASSERT_EQ(Extent(fast), guide.extent);
  kill(fast.x().wm_pid(), SIGSTOP);
  for (const Press& press : growth.presses) PressPastTheSeat(fast, press);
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
