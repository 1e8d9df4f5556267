// The guides on screens of other depths and visuals: a window in the designed
// colours, or one line and status 1.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "art/picture.h"
#include "art/stripes.h"
#include "harness/harness.h"

#include <X11/Xutil.h>

namespace {

using desk::Rect;
using desk::Rgb;

constexpr Rgb kBlue{0, 0, 255}, kRed{255, 0, 0}, kYellow{255, 255, 0};

// Within a few seconds, on a loaded machine.
constexpr desk::Duration kEndsWithin{5000};

// ---------------------------------------------------------------------------
// Screens with nothing to draw in.

struct NoVisualCase {
  const char* name;
  const char* binary;
  desk::ScreenOptions screen;
  const char* described;  // how the line names the screen
};

std::ostream& operator<<(std::ostream& os, const NoVisualCase& c) { return os << c.name << " " << c.described; }

class NoVisualToDrawIn : public ::testing::TestWithParam<NoVisualCase> {};

// From now on, the session's connection hears of every window mapped on the
// root.
void WatchMaps(desk::XSession& x) {
  XWindowAttributes a{};
  XGetWindowAttributes(x.dpy(), x.root(), &a);
  XSelectInput(x.dpy(), x.root(), a.your_event_mask | SubstructureNotifyMask);
  XSync(x.dpy(), False);
}

// The windows mapped on the root since WatchMaps.
int MapsSeen(desk::XSession& x) {
  XSync(x.dpy(), False);
  int maps = 0;
  XEvent e;
  while (XCheckTypedWindowEvent(x.dpy(), x.root(), MapNotify, &e)) ++maps;
  return maps;
}

TEST_P(NoVisualToDrawIn, EndsAtOnceWithOneLineAndStatusOneAndMapsNoWindow) {
  const NoVisualCase& c = GetParam();
  desk::XSession x(1280, 1024, desk::WindowManager::kNone, c.screen);
  WatchMaps(x);
  const auto started = std::chrono::steady_clock::now();
  desk::App app(x, c.binary);
  const desk::ExitStatus status = app.WaitExit(kEndsWithin);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  ASSERT_TRUE(status.exited(1)) << status << " after " << took.count() << " ms\n" << app.Describe();
  const std::string said = app.Stderr();
  EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line, ending in a newline:\n" << said;
  EXPECT_EQ(said.rfind(std::string(c.name) + ": the X display's screen is " + c.described + ",", 0), 0u) << said;
  EXPECT_NE(said.find(" with no TrueColor visual of depth 15, 16, 24 or 30 to draw in. It needs an X screen of one"),
            std::string::npos)
      << said;
  EXPECT_TRUE(app.Stdout().empty()) << app.Stdout();
  EXPECT_EQ(MapsSeen(x), 0) << "a window was mapped";
}

desk::ScreenOptions EightBit(const char* visual_class) { return {8, {"-cc", visual_class}}; }

INSTANTIATE_TEST_SUITE_P(EightBitPseudoColor, NoVisualToDrawIn,
                         ::testing::Values(NoVisualCase{"rowguide", ROWGUIDE_BINARY, {8, {}}, "8-bit PseudoColor"},
                                           NoVisualCase{"colguide", COLGUIDE_BINARY, {8, {}}, "8-bit PseudoColor"},
                                           NoVisualCase{"lineguide", LINEGUIDE_BINARY, {8, {}}, "8-bit PseudoColor"},
                                           NoVisualCase{"centregrid", CENTREGRID_BINARY, {8, {}}, "8-bit PseudoColor"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every other kind of 8-bit screen: the toolkit paints in none of them, and
// the 32-bit visuals with an alpha channel that some of them offer show on
// the 8-bit screen in its few colours.
INSTANTIATE_TEST_SUITE_P(
    EightBitOtherDefaults, NoVisualToDrawIn,
    ::testing::Values(NoVisualCase{"rowguide", ROWGUIDE_BINARY, EightBit("0"), "8-bit StaticGray"},
                      NoVisualCase{"rowguide", ROWGUIDE_BINARY, EightBit("1"), "8-bit GrayScale"},
                      NoVisualCase{"rowguide", ROWGUIDE_BINARY, EightBit("2"), "8-bit StaticColor"},
                      NoVisualCase{"rowguide", ROWGUIDE_BINARY, EightBit("4"), "8-bit TrueColor"},
                      NoVisualCase{"rowguide", ROWGUIDE_BINARY, EightBit("5"), "8-bit DirectColor"}),
    [](const auto& info) {
      std::string name = info.param.described;
      return name.substr(name.find(' ') + 1);
    });

// The program's name comes from its file, which anyone may name: what the
// line quotes of it must not reach the terminal as its control sequences.
TEST(NoVisualToDrawInForAProgramFileNamedWithControls, ShowsTheNameWithItsControlsEscaped) {
  desk::XSession x(1280, 1024, desk::WindowManager::kNone, {8, {}});
  const std::filesystem::path copy = x.dir() / "row\x1b]0;owned\x07\x1b[2Jguide";
  std::filesystem::copy_file(ROWGUIDE_BINARY, copy);
  desk::App app(x, copy.string());
  ASSERT_TRUE(app.WaitExit(kEndsWithin).exited(1)) << app.Describe();
  const std::string said = app.Stderr();
  EXPECT_EQ(said.rfind(R"(row\x1b]0;owned\x07\x1b[2jguide: the X display's screen is 8-bit PseudoColor,)", 0), 0u)
      << said;
  EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;
}

// ---------------------------------------------------------------------------
// A 24-bit screen whose default visual is DirectColor: the windows are drawn
// in its TrueColor visual, and the screen shows them through whichever colour
// map is installed.

// `area` (root coordinates) as the screen shows it: each pixel through the
// colour map the server has installed, not decoded as the window's visual
// would decode it.
desk::Image AsShown(desk::XSession& x, Rect area) {
  int count = 0;
  Colormap* installed = XListInstalledColormaps(x.dpy(), x.root(), &count);
  if (installed == nullptr || count < 1) throw std::runtime_error("no colour map installed");
  const Colormap shown_through = installed[0];
  XFree(installed);
  XImage* xi = XGetImage(x.dpy(), x.root(), area.x, area.y, static_cast<unsigned>(area.width),
                         static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
  if (xi == nullptr) throw std::runtime_error("XGetImage of the root failed");
  desk::Image image(area.width, area.height, {area.x, area.y});
  std::map<unsigned long, Rgb> colours;
  for (int y = 0; y < area.height; ++y)
    for (int x0 = 0; x0 < area.width; ++x0) {
      const unsigned long pixel = XGetPixel(xi, x0, y);
      auto it = colours.find(pixel);
      if (it == colours.end()) {
        XColor c{};
        c.pixel = pixel;
        XQueryColor(x.dpy(), shown_through, &c);
        it = colours
                 .emplace(pixel, Rgb{static_cast<std::uint8_t>(c.red >> 8), static_cast<std::uint8_t>(c.green >> 8),
                                     static_cast<std::uint8_t>(c.blue >> 8)})
                 .first;
      }
      image.set_pixel(x0, y, it->second);
    }
  XDestroyImage(xi);
  return image;
}

long Differences(const desk::Image& a, const desk::Image& b) {
  long wrong = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) wrong += a.pixel(x, y) != b.pixel(x, y);
  return wrong;
}

struct ColourCase {
  const char* name;
  const char* binary;
  desk::WindowManager wm;
  Rect designed;  // in window coordinates, all of it in `colour`
  Rgb colour;
};

std::ostream& operator<<(std::ostream& os, const ColourCase& c) {
  return os << c.name << " under " << desk::WindowManagerName(c.wm);
}

// Whether a compositing manager draws the screen (it owns _NET_WM_CM_S0).
bool Compositing(desk::XSession& x) { return XGetSelectionOwner(x.dpy(), x.atom("_NET_WM_CM_S0")) != 0; }

class DirectColorDefault : public ::testing::TestWithParam<ColourCase> {
 protected:
  void SetUp() override {
    if (GetParam().wm != desk::WindowManager::kXfwm4) return;
    // A compositor draws every window into the default visual, shown through
    // the default colour map: the screen's colours are then its business.
    // Without one, xfwm4 installs the active window's colour map.
    desk::App off(x, "xfconf-query",
                  {"-c", "xfwm4", "-p", "/general/use_compositing", "-n", "-t", "bool", "-s", "false"});
    ASSERT_TRUE(off.WaitExit().ok()) << off.Describe();
    ASSERT_TRUE(desk::WaitUntil([&] { return !Compositing(x); }));
  }

  // openbox does not start on such a screen; xfwm4 does.
  desk::XSession x{1920, 1080, GetParam().wm, desk::ScreenOptions{24, {"-cc", "5"}}};
};

TEST_P(DirectColorDefault, ShowsTheWindowInTheColoursItDrew) {
  const ColourCase& c = GetParam();
  ASSERT_EQ(DefaultVisual(x.dpy(), DefaultScreen(x.dpy()))->c_class, DirectColor);
  desk::App app(x, c.binary);
  const Window w = app.WaitForWindow();
  ASSERT_NE(w, 0u) << app.Describe();
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(x.dpy(), w, &a));
  EXPECT_EQ(a.visual->c_class, TrueColor);
  if (c.wm != desk::WindowManager::kNone) {
    ASSERT_TRUE(desk::WaitUntil([&] { return desk::ActiveWindow(x) == w; }));
  }
  const Rect g = *desk::RootGeometry(x, w);
  // What the window's pixels say, decoded by the TrueColor masks, is what
  // the screen shows of them, once the window is painted and its colour map
  // is in (on a busy machine either can take a while).
  const Rect d = c.designed;
  const long designed = static_cast<long>(d.width) * d.height;
  desk::Image drawn = desk::SettledScreenshot(x, g), shown = AsShown(x, g);
  desk::WaitUntil(
      [&] {
        drawn = desk::SettledScreenshot(x, g);
        shown = AsShown(x, g);
        return Differences(shown, drawn) == 0 && shown.Count(c.colour, d) == designed;
      },
      desk::kStartTimeout);
  EXPECT_EQ(Differences(shown, drawn), 0) << "of " << g.width * g.height << " pixels";
  EXPECT_EQ(shown.Count(c.colour, d), designed) << d;
}

INSTANTIATE_TEST_SUITE_P(
    Guides, DirectColorDefault,
    ::testing::Values(
        // Its lines: rows 0 and 213, from column 41 to the window's edge.
        ColourCase{"rowguide", ROWGUIDE_BINARY, desk::WindowManager::kNone, {41, 0, 471, 1}, kBlue},
        ColourCase{"rowguide", ROWGUIDE_BINARY, desk::WindowManager::kXfwm4, {41, 213, 471, 1}, kBlue},
        // Its near edge line: column 0 from row 2, down to its caption.
        ColourCase{"colguide", COLGUIDE_BINARY, desk::WindowManager::kNone, {0, 2, 1, 230}, kBlue},
        ColourCase{"colguide", COLGUIDE_BINARY, desk::WindowManager::kXfwm4, {0, 2, 1, 230}, kBlue},
        ColourCase{"lineguide", LINEGUIDE_BINARY, desk::WindowManager::kNone, {41, 0, 624, 1}, kBlue},
        ColourCase{"lineguide", LINEGUIDE_BINARY, desk::WindowManager::kXfwm4, {41, 0, 624, 1}, kBlue},
        // The red centre mark, down to row 459.
        ColourCase{"centregrid", CENTREGRID_BINARY, desk::WindowManager::kNone, {363, 450, 1, 10}, kRed},
        ColourCase{"centregrid", CENTREGRID_BINARY, desk::WindowManager::kXfwm4, {363, 450, 1, 10}, kRed}),
    [](const auto& info) { return std::string(info.param.name) + "_" + desk::WindowManagerName(info.param.wm); });

// The row guide's stripes, yellow and navy, pixel for pixel wherever no
// control covers the strip.
TEST(RowGuideOnADirectColorDefault, ShowsItsStripesYellowAndNavy) {
  desk::XSession x(1920, 1080, desk::WindowManager::kNone, desk::ScreenOptions{24, {"-cc", "5"}});
  desk::App app(x, ROWGUIDE_BINARY);
  const Window w = app.WaitForWindow();
  ASSERT_NE(w, 0u) << app.Describe();
  const Rect g = *desk::RootGeometry(x, w);
  desk::SettledScreenshot(x, g);
  const std::vector<Rect> controls = {{1, 12, 39, 22}, {15, 45, 24, 116}, {3, 46, 9, 164}, {18, 164, 19, 9}};
  const art::Picture stripe = art::RowStripe();
  auto wrong_in_strip = [&] {
    const desk::Image shown = AsShown(x, g);
    long wrong = 0;
    for (int y = 0; y < 214; ++y)
      for (int x0 = 0; x0 <= 40; ++x0) {
        bool covered = false;
        for (const Rect& r : controls) covered |= r.Contains(x0, y);
        const art::Rgb s = stripe.at(x0, y);
        wrong += !covered && shown.pixel(x0, y) != Rgb{s.r, s.g, s.b};
      }
    return wrong;
  };
  desk::WaitUntil([&] { return wrong_in_strip() == 0; });
  EXPECT_EQ(wrong_in_strip(), 0);
  const desk::Image shown = AsShown(x, g);
  EXPECT_GT(shown.Count(kYellow, {0, 0, 41, 214}), 1000);
  EXPECT_GT(shown.Count(Rgb{0, 0, 128}, {0, 0, 41, 214}), 1000);
}

}  // namespace
