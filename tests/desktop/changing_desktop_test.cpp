// The desktop changing under a running guide: its window manager restarted,
// its X server gone.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "guide_window.h"

namespace guides {
namespace {

struct Guide {
  const char* name;
  const char* binary;
  Point on_top;  // the stay-on-top button, in window coordinates
  Point strip;   // a point of the uncovered stripe
};

const Guide kGuides[] = {
    {"rowguide", ROWGUIDE_BINARY, {25, 135}, {20, 190}},
    {"colguide", COLGUIDE_BINARY, {117, 494}, {5, 500}},
    {"lineguide", LINEGUIDE_BINARY, {28, 23}, {20, 60}},
    {"centregrid", CENTREGRID_BINARY, {389, 510}, {100, 510}},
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
