// Guides on a desktop of several monitors: outputs side by side and one above
// another, and one output's picture set as two RandR monitors, on Xorg's dummy
// driver (Xvfb keeps one monitor whatever it is asked). With the pointer on each monitor in turn, a centred guide opens
// centred on that monitor and the centre grid at (40, 10) from its corner;
// neither ever crosses a seam.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "harness/harness.h"

namespace {

using desk::Point;
using desk::Rect;

struct Guide {
  const char* name;
  const char* binary;
  bool centred;  // else it opens at its designed place, (40, 10)
};
const Guide kGuides[] = {
    {"rowguide", ROWGUIDE_BINARY, true},
    {"colguide", COLGUIDE_BINARY, true},
    {"lineguide", LINEGUIDE_BINARY, true},
    {"centregrid", CENTREGRID_BINARY, false},
};

struct Layout {
  const char* name;
  int width, height;  // the screen
  // The outputs DUMMY0 (the primary), DUMMY1, ...: a monitor each.
  std::vector<Rect> outputs;
  // Where set: monitors of their own over DUMMY0's picture (`xrandr
  // --setmonitor`) in place of its one, the first of them the primary.
  std::vector<Rect> split = {};
  // Pointer places in no monitor: the window opens on the primary one.
  std::vector<Point> outside = {};

  std::vector<Rect> Monitors() const {
    if (split.empty()) return outputs;
    std::vector<Rect> monitors = split;
    monitors.insert(monitors.end(), outputs.begin() + 1, outputs.end());
    return monitors;
  }
};
const Layout kLayouts[] = {
    // The screen as the other desktop tests have it, on Xorg: one monitor, and
    // every guide where it opens there.
    {"OneMonitor", 1920, 1080, {{0, 0, 1920, 1080}}},
    // Unequal monitors: below the shorter one lies screen that no monitor shows.
    {"TwoSideBySide", 3200, 1080, {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}},
    // The primary one in the middle: the monitor at the screen's corner is another.
    {"ThreeSideBySide", 3840, 800, {{1280, 0, 1280, 800}, {0, 0, 1280, 800}, {2560, 0, 1280, 800}}},
    {"OneAboveAnother", 1280, 1824, {{0, 0, 1280, 800}, {0, 800, 1280, 1024}}},
    // One picture told to be two monitors, the second shorter: the pointer can
    // reach the corner below it, which is no monitor's.
    {"OneSplitInTwo", 1920, 1080, {{0, 0, 1920, 1080}}, {{0, 0, 960, 1080}, {960, 0, 960, 900}}, {{1500, 1000}}},
};

std::string Size(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

std::string RandrGeometry(const Rect& m) {
  // Sizes in millimetres at 96 dpi.
  std::ostringstream s;
  s << m.width << "/" << m.width * 254 / 960 << "x" << m.height << "/" << m.height * 254 / 960 << "+" << m.x << "+"
    << m.y;
  return s.str();
}

// Runs xrandr on the session's display; its stdout, or a failure.
::testing::AssertionResult Xrandr(desk::XSession& x, const std::vector<std::string>& args, std::string* out = nullptr) {
  desk::App xrandr(x, "xrandr", args);
  const desk::ExitStatus status = xrandr.WaitExit();
  if (out) *out = xrandr.Stdout();
  if (status.ok()) return ::testing::AssertionSuccess();
  std::string line = "xrandr";
  for (const auto& a : args) line += " " + a;
  return ::testing::AssertionFailure() << line << ": " << status << "\n" << xrandr.Stderr();
}

// The monitors the server reports, from `xrandr --listmonitors`
// (" 0: +*DUMMY0 1280/339x800/212+0+0  DUMMY0").
std::vector<Rect> ListedMonitors(const std::string& listing) {
  std::vector<Rect> monitors;
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    Rect m;
    int mm_w = 0, mm_h = 0;
    const auto colon = line.find(": ");
    if (colon == std::string::npos) continue;
    const auto geometry = line.find(' ', colon + 2);
    if (geometry == std::string::npos) continue;
    if (std::sscanf(line.c_str() + geometry, " %d/%dx%d/%d+%d+%d", &m.width, &mm_w, &m.height, &mm_h, &m.x, &m.y) == 6)
      monitors.push_back(m);
  }
  return monitors;
}

bool Inside(const Rect& window, const Rect& monitor) {
  return window.x >= monitor.x && window.y >= monitor.y && window.x + window.width <= monitor.x + monitor.width &&
         window.y + window.height <= monitor.y + monitor.height;
}

// Where a guide of `size` opens on `area`: centred, or at (40, 10) from its corner.
Point ExpectedPlace(const Guide& guide, const Rect& area, const Rect& size) {
  if (!guide.centred) return {area.x + 40, area.y + 10};
  return {area.x + std::max((area.width - size.width) / 2, 0), area.y + std::max((area.height - size.height) / 2, 0)};
}

struct Case {
  const Layout* layout;
  const Guide* guide;
};
std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.layout->name << " " << c.guide->name; }

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const Layout& layout : kLayouts)
    for (const Guide& guide : kGuides) cases.push_back({&layout, &guide});
  return cases;
}

class Monitors : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    // Xorg opens the console (/dev/tty0) even with the dummy driver, which
    // only root may; CI runs as root.
    if (geteuid() != 0) GTEST_SKIP() << "Xorg's dummy server needs root to open the console";
    // Nested, mutter shows one output of its own in a window on the X server,
    // whatever monitors that server has (docs/developers.md).
    if (desk::DefaultWindowManager() == desk::WindowManager::kMutter)
      GTEST_SKIP() << "nested mutter lays out its own output, not the X server's monitors";
    const Layout& layout = *GetParam().layout;
    desk::ScreenOptions screen;
    screen.server = desk::XServer::kXorgDummy;
    x_ = std::make_unique<desk::XSession>(1920, 1080, desk::DefaultWindowManager(), screen);
    std::vector<std::string> outputs = {"--fb", Size(layout.width, layout.height)};
    for (std::size_t i = 0; i < layout.outputs.size(); ++i) {
      const Rect& o = layout.outputs[i];
      const std::string name = "DUMMY" + std::to_string(i);
      // A further output is "connected" once it has a mode to show.
      if (i > 0) {
        ASSERT_TRUE(Xrandr(*x_, {"--addmode", name, Size(o.width, o.height)}));
      }
      outputs.insert(outputs.end(), {"--output", name, "--mode", Size(o.width, o.height), "--pos", Size(o.x, o.y)});
      if (i == 0) outputs.push_back("--primary");
    }
    ASSERT_TRUE(Xrandr(*x_, outputs));
    for (std::size_t i = 0; i < layout.split.size(); ++i)
      ASSERT_TRUE(Xrandr(
          *x_, {"--setmonitor", "S" + std::to_string(i), RandrGeometry(layout.split[i]), i == 0 ? "DUMMY0" : "none"}));
    std::string listing;
    ASSERT_TRUE(Xrandr(*x_, {"--listmonitors"}, &listing));
    std::vector<Rect> listed = ListedMonitors(listing), wanted = layout.Monitors();
    auto order = [](const Rect& a, const Rect& b) { return std::tie(a.x, a.y) < std::tie(b.x, b.y); };
    std::sort(listed.begin(), listed.end(), order);
    std::sort(wanted.begin(), wanted.end(), order);
    ASSERT_EQ(listed, wanted) << listing;
    // The root's size as the server has it now (Xlib's DisplayWidth keeps the one of the connection's start).
    ASSERT_EQ(desk::RootGeometry(*x_, x_->root()), (Rect{0, 0, layout.width, layout.height}));
  }

  // Starts the guide with the pointer at `pointer` and checks that its window
  // opens on `area`, where it should; the guide is closed again.
  void OpensOn(Point pointer, const Rect& area) {
    const Guide& guide = *GetParam().guide;
    SCOPED_TRACE(::testing::Message() << guide.name << " with the pointer at " << pointer << ", on " << area);
    desk::MovePointer(*x_, pointer);
    ASSERT_EQ(desk::PointerPosition(*x_), pointer);
    desk::App app(*x_, guide.binary);
    const Window w = app.WaitForWindow();
    ASSERT_NE(w, 0u) << app.Describe();
    const auto opened = desk::RootGeometry(*x_, w);
    ASSERT_TRUE(opened) << app.Describe();
    const Point expected = ExpectedPlace(guide, area, *opened);
    desk::WaitUntil([&] {
      const auto now = desk::RootGeometry(*x_, w);
      return now && Point{now->x, now->y} == expected;
    });
    const Rect window = desk::RootGeometry(*x_, w).value_or(Rect{});
    EXPECT_EQ((Point{window.x, window.y}), expected) << "opened as " << window;
    EXPECT_TRUE(Inside(window, area)) << window << " is not inside " << area;
  }

  std::unique_ptr<desk::XSession> x_;
};

TEST_P(Monitors, OpensOnTheMonitorThatHoldsThePointer) {
  const Layout& layout = *GetParam().layout;
  const std::vector<Rect> monitors = layout.Monitors();
  for (const Rect& m : monitors) {
    // Off the monitor's centre, so a place taken from the pointer itself shows.
    OpensOn({m.x + m.width / 5, m.y + m.height / 7}, m);
    // Its far corner: the last pixel that is still this monitor's.
    OpensOn({m.x + m.width - 1, m.y + m.height - 1}, m);
  }
  for (const Point p : layout.outside) OpensOn(p, monitors.front());
}

// A kept place on any monitor comes back exactly, as does --at's, wherever the
// pointer is; a kept place across a seam, where no monitor shows, or on a
// monitor that went away gives the designed window on the pointer's monitor.
TEST_P(Monitors, RestoreKeepsAPlaceOnlyWhereTheWholeWindowLiesOnOneMonitor) {
  const Guide& guide = *GetParam().guide;
  const std::vector<Rect> monitors = GetParam().layout->Monitors();
  if (monitors.size() < 2) GTEST_SKIP() << "one monitor";
  const std::filesystem::path state = x_->home() / "restore-state";
  std::filesystem::create_directories(state / "screenguides");
  // Every guide's keys at their designed values; a guide reads only its own.
  const auto keep = [&](Point at) {
    std::ofstream(state / "screenguides" / (std::string(guide.name) + ".conf"))
        << "[General]\ncolour=blue\ndivisions=0\nextent=214\non_top=false\nversion=1\nleft=" << at.x << "\ntop=" << at.y
        << "\n";
  };
  const auto opens_at = [&](const std::vector<std::string>& args, Point expected) {
    desk::App app(*x_, guide.binary, args, {{"XDG_STATE_HOME", state.string()}});
    const Window w = app.WaitForWindow();
    ASSERT_NE(w, 0u) << app.Describe();
    desk::WaitUntil([&] {
      const auto now = desk::RootGeometry(*x_, w);
      return now && Point{now->x, now->y} == expected;
    });
    const Rect window = desk::RootGeometry(*x_, w).value_or(Rect{});
    EXPECT_EQ((Point{window.x, window.y}), expected) << "opened as " << window;
    EXPECT_EQ(app.Stderr(), "");
  };
  const Rect& pointer_on = monitors.back();
  desk::MovePointer(*x_, {pointer_on.x + 3, pointer_on.y + 3});
  for (const Rect& m : monitors) {
    SCOPED_TRACE(::testing::Message() << "on " << m);
    const Point inside{m.x + 7, m.y + 5};
    keep(inside);
    opens_at({"--restore"}, inside);
    opens_at({"--at", std::to_string(inside.x) + "," + std::to_string(inside.y)}, inside);
  }
  // Its size, from a plain start.
  desk::App plain(*x_, guide.binary);
  const Window pw = plain.WaitForWindow();
  ASSERT_NE(pw, 0u) << plain.Describe();
  const Rect size = desk::RootGeometry(*x_, pw).value_or(Rect{});
  plain.Signal(SIGKILL);
  const Point designed = ExpectedPlace(guide, pointer_on, size);
  // Across the first monitor's far edge by one pixel.
  const Rect& first = monitors.front();
  keep({first.x + first.width - size.width + 1, first.y});
  opens_at({"--restore"}, designed);
  keep({-size.width, 0});  // on a monitor left of the first, which is not there
  opens_at({"--restore"}, designed);
  keep({GetParam().layout->width + 10, 0});  // beyond the screen's right edge
  opens_at({"--restore"}, designed);
}

INSTANTIATE_TEST_SUITE_P(Layouts, Monitors, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.layout->name) + "_" + info.param.guide->name;
                         });

}  // namespace
