// A click on a guide's own surface that ends before anything moved is just a
// click: however quick it is, and however late the program sees it, the
// window is not left following the pointer.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "guide_window.h"

namespace guides {
namespace {

struct Guide {
  const char* name;
  const char* binary;
  std::vector<Point> surface;  // points of the window's own surface: strips, marks, labels
  Point nudge;                 // a nudge button, and the way it moves the window
  Point step;
  std::optional<Point> warp;  // where that nudge puts the pointer back, on guides that do
};

const Guide kGuides[] = {
    {"rowguide", ROWGUIDE_BINARY, {{20, 190}, {5, 40}}, {27, 72}, {1, 0}, Point{25, 71}},
    {"colguide", COLGUIDE_BINARY, {{5, 500}, {205, 515}}, {35, 495}, {1, 0}, Point{33, 494}},
    {"lineguide", LINEGUIDE_BINARY, {{20, 60}, {3, 52}}, {13, 39}, {0, 1}, Point{11, 38}},
    {"centregrid", CENTREGRID_BINARY, {{100, 510}, {363, 100}, {364, 19}}, {321, 511}, {1, 0}, std::nullopt},
};

// How the click reaches the program.
enum class ClickKind {
  kTap,        // press and release with nothing between them
  kWhileBusy,  // an ordinary 80 ms click while the program is stopped for 300 ms
};

struct Case {
  const Guide* guide;
  ClickKind kind;
  bool window_manager;
};

std::string Name(const ::testing::TestParamInfo<Case>& info) {
  return std::string(info.param.guide->name) + (info.param.kind == ClickKind::kTap ? "_Tap" : "_WhileBusy") +
         (info.param.window_manager ? "" : "_NoWindowManager");
}
void PrintTo(const Case& c, std::ostream* os) { *os << Name({c, 0}); }

class ClickOnSurface : public ::testing::TestWithParam<Case> {
 protected:
  void ClickAt(Point at) {
    if (GetParam().kind == ClickKind::kTap) {
      desk::QuickClick(g.x(), at);
      return;
    }
    desk::MovePointer(g.x(), at);
    g.app().Signal(SIGSTOP);
    desk::Press(g.x());
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    desk::Release(g.x());
    std::this_thread::sleep_for(std::chrono::milliseconds(220));
    g.app().Signal(SIGCONT);
  }

  const Guide& guide = *GetParam().guide;
  GuideWindow g{guide.binary, GetParam().window_manager};
};

// After the click the pointer wanders to a nudge button: a window stuck to
// the pointer would come along. Then the nudge moves it by one pixel exactly
// (a window manager still moving the window would take that click instead).
TEST_P(ClickOnSurface, LeavesTheWindowWhereItIsAndTheNextClickReachesTheWindow) {
  for (const Point at : guide.surface) {
    const Point start = g.Origin();
    ClickAt(g.At(at));
    const Point nudge = g.At(guide.nudge);
    for (int i = 1; i <= 8; ++i)
      desk::MovePointer(g.x(), g.At(at).x + (nudge.x - g.At(at).x) * i / 8,
                        g.At(at).y + (nudge.y - g.At(at).y) * i / 8);
    desk::SyncWithWindowManager(g.x());
    EXPECT_EQ(g.Origin(), start) << "clicked at " << at << ": the window followed the pointer";
    desk::Click(g.x(), nudge);
    const Point after{start.x + guide.step.x, start.y + guide.step.y};
    EXPECT_TRUE(g.WaitFor([&] { return g.Origin() == after; }))
        << "clicked at " << at << ": the window stands at " << g.Origin() << ", not " << after;
    // Under mutter its moves take no X grab, and this says nothing; the nudge
    // above, which a move still running would have taken, says it there.
    EXPECT_TRUE(desk::PointerFree(g.x())) << "clicked at " << at << ": something still holds the pointer";
    // The nudge's pointer warp lands before the next click, not in the middle of it.
    if (guide.warp && g.WarpsMoveThePointer()) {
      EXPECT_TRUE(g.WaitFor([&] { return g.PointerInWindow() == *guide.warp; })) << g.PointerInWindow();
    }
  }
}

// A whole drag that goes by while the program is stopped: when the program
// catches up, the window goes where the drag ended, as if it had followed.
TEST_P(ClickOnSurface, ADragThatWentByWhileTheProgramWasBusyEndsWhereTheDragEnded) {
  if (GetParam().kind != ClickKind::kWhileBusy) GTEST_SKIP() << "one drag per guide and desktop is enough";
  const Point start = g.Origin();
  const Point at = g.At(guide.surface.front());
  desk::MovePointer(g.x(), at);
  g.app().Signal(SIGSTOP);
  desk::Press(g.x());
  for (int i = 1; i <= 6; ++i) desk::MovePointer(g.x(), at.x + 5 * i, at.y + 3 * i);
  desk::Release(g.x());
  g.app().Signal(SIGCONT);
  const Point ended{start.x + 30, start.y + 18};
  EXPECT_TRUE(g.WaitFor([&] { return g.Origin() == ended; })) << "the window stands at " << g.Origin();
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const Guide& guide : kGuides)
    for (ClickKind kind : {ClickKind::kTap, ClickKind::kWhileBusy})
      for (bool wm : {true, false}) cases.push_back({&guide, kind, wm});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Guides, ClickOnSurface, ::testing::ValuesIn(AllCases()), Name);

}  // namespace
}  // namespace guides
