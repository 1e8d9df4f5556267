#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <memory>
#include <optional>
#include <sstream>

#include "guide_window.h"
#include "xsettings_daemon.h"

// One layout pixel is one screen pixel whatever density the desktop asks
// for: each guide, started on a high-density desktop, looks pixel for pixel
// as it does on a plain one, and so do its drop-down's list and its error box.
namespace guides {
namespace {

struct Guide {
  const char* name;
  const char* binary;
  Point nudge;                        // a nudge button, in window coordinates
  std::optional<Point> field, arrow;  // the drop-down's field and arrow, where it has one
};

const Guide kGuides[] = {
    {"rowguide", ROWGUIDE_BINARY, {25, 71}, Point{10, 22}, Point{34, 22}},
    {"colguide", COLGUIDE_BINARY, {34, 494}, Point{165, 494}, Point{193, 494}},
    {"lineguide", LINEGUIDE_BINARY, {12, 38}, std::nullopt, std::nullopt},
    {"centregrid", CENTREGRID_BINARY, {320, 510}, std::nullopt, std::nullopt},
};

// What a high-density desktop sets: the X resource that GNOME, KDE and Xfce
// write for a 2x screen, and the toolkit's own scaling variables.
struct Density {
  const char* name;
  const char* resources;  // RESOURCE_MANAGER on the root, as xrdb leaves it; null for none
  std::map<std::string, std::string> environment;
};

const Density kDensities[] = {
    {"XftDpi192", "Xft.dpi:\t192\n", {}},
    {"XftDpi120", "Xft.antialias:\t1\nXft.dpi:\t120\nXft.hintstyle:\thintslight\n", {}},
    {"QtScaleFactor", nullptr, {{"QT_SCALE_FACTOR", "2"}}},
    {"QtScreenScaleFactors", nullptr, {{"QT_SCREEN_SCALE_FACTORS", "2"}}},
    {"QtFontDpi", nullptr, {{"QT_FONT_DPI", "192"}}},
    {"XftDpiWithHighDpiScaling", "Xft.dpi:\t192\n", {{"QT_ENABLE_HIGHDPI_SCALING", "1"}}},
    {"XftDpiWithAutoScreenScaleFactor", "Xft.dpi:\t192\n", {{"QT_AUTO_SCREEN_SCALE_FACTOR", "1"}}},
    {"Everything",
     "Xft.dpi:\t192\n",
     {{"QT_SCALE_FACTOR", "2"},
      {"QT_SCREEN_SCALE_FACTORS", "2"},
      {"QT_FONT_DPI", "192"},
      {"QT_ENABLE_HIGHDPI_SCALING", "1"},
      {"QT_AUTO_SCREEN_SCALE_FACTOR", "1"}}},
};

// Test names and messages show the names, not the bytes.
void PrintTo(const Guide& guide, std::ostream* out) { *out << guide.name; }
void PrintTo(const Density& density, std::ostream* out) { *out << density.name; }

Desktop DesktopWith(const Density& d) {
  const std::string resources = d.resources != nullptr ? d.resources : "";
  return {d.environment, [resources](desk::XSession& x) {
            if (!resources.empty() && !desk::SetProperty(x, x.root(), "RESOURCE_MANAGER", "STRING", resources))
              throw std::runtime_error("could not set the X resources");
          }};
}

// One window as X shows it: its place and size, its shapes and its pixels.
struct WindowLook {
  Rect geometry;
  std::vector<Rect> bounding, input;
  desk::Image pixels;
};

WindowLook LookAt(desk::XSession& x, Window w) {
  WindowLook look;
  look.geometry = desk::RootGeometry(x, w).value_or(Rect{});
  look.bounding = desk::BoundingShape(x, w).value_or(std::vector<Rect>{});
  look.input = desk::InputShape(x, w).value_or(std::vector<Rect>{});
  look.pixels = desk::SettledScreenshot(x, look.geometry);
  return look;
}

long PixelsDiffering(const desk::Image& a, const desk::Image& b) {
  if (a.width() != b.width() || a.height() != b.height()) return -1;
  long differ = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) differ += a.pixel(x, y) != b.pixel(x, y);
  return differ;
}

std::string Describe(const std::vector<Rect>& rects) {
  std::ostringstream out;
  out << rects.size() << " rectangles:";
  for (std::size_t i = 0; i < rects.size() && i < 6; ++i) out << " " << rects[i];
  return out.str();
}

::testing::AssertionResult LookAlike(const char* what, const WindowLook& plain, const WindowLook& dense) {
  auto failure = ::testing::AssertionFailure() << what << ": ";
  if (plain.geometry != dense.geometry) return failure << "at " << dense.geometry << ", not " << plain.geometry;
  if (plain.bounding != dense.bounding)
    return failure << "shape " << Describe(dense.bounding) << ", not " << Describe(plain.bounding);
  if (plain.input != dense.input)
    return failure << "input shape " << Describe(dense.input) << ", not " << Describe(plain.input);
  const long differ = PixelsDiffering(plain.pixels, dense.pixels);
  if (differ != 0) return failure << differ << " pixels differ";
  return ::testing::AssertionSuccess();
}

// Everything of a guide whose look the density could change, each seen as
// the user would bring it up.
struct GuideLooks {
  WindowLook window, list, box;
};

Window OtherWindow(GuideWindow& g, const std::function<bool(Window)>& also = nullptr) {
  for (Window w : g.app().Windows())
    if (w != g.window() && (!also || also(w))) return w;
  return 0;
}

GuideLooks LooksOf(GuideWindow& g, const Guide& guide) {
  GuideLooks looks;
  looks.window = LookAt(g.x(), g.window());
  if (!guide.arrow) return looks;

  g.Click(guide.arrow->x, guide.arrow->y);
  Window list = 0;
  if (!g.WaitFor([&] { return (list = OtherWindow(g)) != 0; })) {
    ADD_FAILURE() << guide.name << ": the drop-down's list did not open";
    return looks;
  }
  looks.list = LookAt(g.x(), list);
  g.SaveScreen("list");
  desk::KeyTap(g.x(), XK_Escape);
  EXPECT_TRUE(g.WaitFor([&] { return !desk::WindowViewable(g.x(), list); })) << guide.name << ": the list stays";

  // Deleting the caption's last letter leaves text that is no number.
  g.Click(guide.field->x, guide.field->y);
  desk::KeyTap(g.x(), XK_End);
  desk::KeyTap(g.x(), XK_BackSpace);
  const auto titled = [&](Window w) { return desk::WindowTitle(g.x(), w) == guide.name; };
  Window box = 0;
  if (!g.WaitFor([&] { return (box = OtherWindow(g, titled)) != 0; })) {
    ADD_FAILURE() << guide.name << ": no error box";
    return looks;
  }
  // Placed by the window manager; only its size and pixels are its own.
  looks.box = LookAt(g.x(), box);
  looks.box.geometry.x = looks.box.geometry.y = 0;
  g.SaveScreen("error_box");
  desk::KeyTap(g.x(), XK_Return);
  EXPECT_TRUE(g.WaitFor([&] { return !desk::WindowViewable(g.x(), box); })) << guide.name << ": the box stays";
  return looks;
}

void ExpectLooksAlike(const Guide& guide, const GuideLooks& plain, const GuideLooks& dense) {
  EXPECT_TRUE(LookAlike("the window", plain.window, dense.window));
  if (!guide.arrow) return;
  EXPECT_TRUE(LookAlike("the drop-down's list", plain.list, dense.list));
  EXPECT_TRUE(LookAlike("the error box", plain.box, dense.box));
}

using GuideAndDensity = std::tuple<Guide, Density>;

class DensityTest : public ::testing::TestWithParam<GuideAndDensity> {};

TEST_P(DensityTest, LooksAsOnAPlainDesktop) {
  const auto& [guide, density] = GetParam();
  GuideLooks plain, dense;
  {
    GuideWindow g{guide.binary};
    plain = LooksOf(g, guide);
  }
  GuideWindow g{guide.binary, DesktopWith(density)};
  dense = LooksOf(g, guide);
  ExpectLooksAlike(guide, plain, dense);
  // The window is there to be checked at all: the stripes are drawn.
  EXPECT_GT(dense.window.pixels.Count(kYellow), 100);
}

INSTANTIATE_TEST_SUITE_P(Desktops, DensityTest,
                         ::testing::Combine(::testing::ValuesIn(kGuides), ::testing::ValuesIn(kDensities)),
                         [](const ::testing::TestParamInfo<GuideAndDensity>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// Each guide looks, pixel for pixel, in a locale without a UTF-8 character
// type (or one the system lacks) as in a UTF-8 one: its labels, its
// drop-down's list and its error box. An empty variable is an unset one.
struct LocaleCase {
  const char* name;
  std::map<std::string, std::string> environment;
};
void PrintTo(const LocaleCase& c, std::ostream* out) { *out << c.name; }

std::map<std::string, std::string> InLocale(std::map<std::string, std::string> named) {
  named.insert({{"LANG", ""}, {"LC_ALL", ""}, {"LC_CTYPE", ""}});  // what is named wins
  return named;
}

const LocaleCase kLocales[] = {
    {"NoneSet", InLocale({})},
    {"LangC", InLocale({{"LANG", "C"}})},
    {"LangPosix", InLocale({{"LANG", "POSIX"}})},
    {"NotInstalled", InLocale({{"LANG", "xx_YY.UTF-8"}})},
    {"LcAllC", InLocale({{"LC_ALL", "C"}, {"LANG", "C.UTF-8"}})},
};

using GuideAndLocale = std::tuple<Guide, LocaleCase>;

class LocaleTest : public ::testing::TestWithParam<GuideAndLocale> {};

TEST_P(LocaleTest, LooksAsInAUtf8Locale) {
  const auto& [guide, locale] = GetParam();
  GuideLooks utf8, other;
  {
    GuideWindow g{guide.binary, Desktop{InLocale({{"LANG", "C.UTF-8"}}), nullptr}};
    utf8 = LooksOf(g, guide);
  }
  GuideWindow g{guide.binary, Desktop{locale.environment, nullptr}};
  other = LooksOf(g, guide);
  ExpectLooksAlike(guide, utf8, other);
  EXPECT_GT(other.window.pixels.Count(kYellow), 100);
}

// The guides with a drop-down, whose list and error box show text.
INSTANTIATE_TEST_SUITE_P(Locales, LocaleTest,
                         ::testing::Combine(::testing::Values(kGuides[0], kGuides[1]), ::testing::ValuesIn(kLocales)),
                         [](const ::testing::TestParamInfo<GuideAndLocale>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// A desktop whose density changes while the guide runs (the user picks a new
// scale in the desktop's settings): the settings daemon publishes the new
// "Xft/DPI" and the resources are rewritten, and the guide looks as it did.
class DensityChangeTest : public ::testing::TestWithParam<Guide> {
 protected:
  // Nudges the window (the change reaches the program before the press
  // does, so once the window has moved the program has seen both), then looks.
  static GuideLooks NudgedLooks(GuideWindow& g, const Guide& guide) {
    const Point before = g.Origin();
    g.Click(guide.nudge.x, guide.nudge.y);
    EXPECT_TRUE(g.WaitFor([&] { return g.Origin() != before; })) << guide.name << ": the nudge did nothing";
    return LooksOf(g, guide);
  }
};

TEST_P(DensityChangeTest, WhileRunningChangesNothing) {
  const Guide& guide = GetParam();
  std::shared_ptr<XSettingsDaemon> daemon;  // each session's own, made before the guide starts
  Desktop desktop{{}, [&](desk::XSession& x) {
                    daemon = std::make_shared<XSettingsDaemon>(x);
                    daemon->Set("Xft/DPI", 96 * 1024);
                  }};
  GuideLooks plain, dense;
  {
    GuideWindow g{guide.binary, desktop};
    plain = NudgedLooks(g, guide);
  }
  GuideWindow g{guide.binary, desktop};
  daemon->Set("Xft/DPI", 192 * 1024);
  ASSERT_TRUE(desk::SetProperty(g.x(), g.x().root(), "RESOURCE_MANAGER", "STRING", "Xft.dpi:\t192\n"));
  dense = NudgedLooks(g, guide);
  ExpectLooksAlike(guide, plain, dense);
}

INSTANTIATE_TEST_SUITE_P(Desktops, DensityChangeTest, ::testing::ValuesIn(kGuides),
                         [](const ::testing::TestParamInfo<Guide>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace guides
