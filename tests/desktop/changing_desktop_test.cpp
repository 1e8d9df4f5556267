// The desktop changing under a running guide: its window manager restarted,
// its X server gone.
#include <gtest/gtest.h>

#include <sstream>
#include <thread>
#include <string>

#include "guide_window.h"

namespace guides {
namespace {

struct Guide {
  const char* name;
  const char* binary;
  Point on_top;  // the stay-on-top button, in window coordinates
  Point strip;   // a point of the uncovered stripe
  Point nudge;   // a nudge button, and the way it moves the window
  Point step;
};

const Guide kGuides[] = {
    {"rowguide", ROWGUIDE_BINARY, {25, 135}, {20, 190}, {27, 72}, {1, 0}},
    {"colguide", COLGUIDE_BINARY, {117, 494}, {5, 500}, {35, 495}, {1, 0}},
    {"lineguide", LINEGUIDE_BINARY, {28, 23}, {20, 60}, {13, 39}, {0, 1}},
    {"centregrid", CENTREGRID_BINARY, {389, 510}, {100, 510}, {321, 511}, {1, 0}},
};

void PrintTo(const Guide& g, std::ostream* os) { *os << g.name; }

class ChangingDesktop : public ::testing::TestWithParam<Guide> {};

TEST_P(ChangingDesktop, ARestartedWindowManagerKeepsShapePlaceAndStayOnTopAndStillDrags) {
  const Guide& guide = GetParam();
  GuideWindow g{guide.binary};
  g.Click(guide.on_top.x, guide.on_top.y);
  ASSERT_TRUE(g.WaitFor([&] { return desk::HasNetWmState(g.x(), g.window(), "_NET_WM_STATE_ABOVE"); }));
  const Rect place = g.Geometry();
  const auto shape = desk::BoundingShape(g.x(), g.window());
  ASSERT_TRUE(shape);

  g.x().RestartWindowManager();
  ASSERT_TRUE(g.WaitFor([&] {
    const auto clients = desk::ClientList(g.x());
    return std::find(clients.begin(), clients.end(), g.window()) != clients.end();
  })) << "the new manager never took the window";
  EXPECT_TRUE(g.app().Running()) << g.app().Describe();
  EXPECT_EQ(g.Geometry(), place);
  EXPECT_EQ(desk::BoundingShape(g.x(), g.window()), shape);
  EXPECT_TRUE(desk::HasNetWmState(g.x(), g.window(), "_NET_WM_STATE_ABOVE"));

  desk::Drag(g.x(), g.At(guide.strip), g.At(guide.strip.x + 30, guide.strip.y + 20));
  EXPECT_TRUE(g.WaitFor([&] { return g.Origin() == Point{place.x + 30, place.y + 20}; })) << g.Origin();
}

// The manager dies while it moves the window: the window stays where the
// drag took it, the next nudge starts from there, and with no manager left
// the window follows a drag itself.
TEST_P(ChangingDesktop, AWindowManagerThatDiesMidDragLeavesTheWindowWhereTheDragTookIt) {
  const Guide& guide = GetParam();
  GuideWindow g{guide.binary};
  const Point place = g.Origin();
  desk::MovePointer(g.x(), g.At(guide.strip));
  desk::Press(g.x());
  std::this_thread::sleep_for(desk::kDragHold);
  desk::SyncWithWindowManager(g.x());
  for (int i = 1; i <= 10; ++i)
    desk::MovePointer(g.x(), place.x + guide.strip.x + 4 * i, place.y + guide.strip.y + 3 * i);
  const Point dragged{place.x + 40, place.y + 30};
  ASSERT_TRUE(g.WaitFor([&] { return g.Origin() == dragged; })) << "the manager's move left it at " << g.Origin();
  g.x().KillWindowManager();
  desk::Release(g.x());
  ASSERT_TRUE(g.WaitFor([&] { return g.Origin() == dragged; })) << g.Origin();

  g.Click(guide.nudge.x, guide.nudge.y);
  const Point nudged{dragged.x + guide.step.x, dragged.y + guide.step.y};
  EXPECT_TRUE(g.WaitFor([&] { return g.Origin() == nudged; }))
      << "the nudge took it to " << g.Origin() << g.app().Describe();

  desk::Drag(g.x(), g.At(guide.strip), g.At(guide.strip.x - 25, guide.strip.y + 15));
  EXPECT_TRUE(g.WaitFor([&] { return g.Origin() == Point{nudged.x - 25, nudged.y + 15}; }))
      << "with no manager left a drag took it to " << g.Origin();
  EXPECT_TRUE(g.app().Running()) << g.app().Describe();
}

TEST_P(ChangingDesktop, WhenTheXServerGoesAwayTheProgramEndsWithOneLineAndAnErrorStatus) {
  const Guide& guide = GetParam();
  GuideWindow g{guide.binary};
  g.x().EndServer();
  const desk::ExitStatus status = g.app().WaitExit(desk::Duration(5000));
  // Exited by itself: not killed by a signal (no abort, no core dump), not hung.
  EXPECT_EQ(status.kind, desk::ExitStatus::Kind::kExited) << status << "\n" << g.app().Stderr();
  EXPECT_NE(status.code, 0) << status;
  std::istringstream err(g.app().Stderr());
  std::string line, last;
  int lines = 0;
  while (std::getline(err, line))
    if (!line.empty()) ++lines, last = line;
  EXPECT_EQ(lines, 1) << g.app().Stderr();
  EXPECT_NE(last.find("X"), std::string::npos) << last;
}

INSTANTIATE_TEST_SUITE_P(EachGuide, ChangingDesktop, ::testing::ValuesIn(kGuides),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace guides
