// Every guide through a screen reader's eyes: the accessibility bus on the
// test's own session bus, each guide's tree read through AT-SPI, each button
// and chip pressed through it and its effect read off the X server, and the
// scroll bar's value read and set.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "accessibility_bus.h"
#include "guide_window.h"
#include "harness/clipboard.h"

namespace guides {
namespace {

using a11y::Object;

Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }

// Where the pointer waits before a press, on the screen, off every guide.
constexpr Point kPointerAside{5, 5};

// What a screen reader finds for one of the window's controls.
struct Accessible {
  std::string role, name;
  std::vector<std::string> actions;
  bool checked = false;
  friend bool operator==(const Accessible&, const Accessible&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Accessible& a) {
    out << a.role << " '" << a.name << "' [";
    for (std::size_t i = 0; i < a.actions.size(); ++i) out << (i ? ", " : "") << a.actions[i];
    return out << "]" << (a.checked ? " checked" : "");
  }
};

const Accessible kLeft{"push button", "Move left one pixel", {"Press"}};
const Accessible kRight{"push button", "Move right one pixel", {"Press"}};
const Accessible kUp{"push button", "Move up one pixel", {"Press"}};
const Accessible kDown{"push button", "Move down one pixel", {"Press"}};
const Accessible kStayOnTop{"push button", "Stay on top", {"Toggle"}};
const Accessible kClose{"push button", "Close", {"Press"}};
const Accessible kRedChip{"push button", "Red", {"Press"}};
const Accessible kBlueChipChosen{"push button", "Blue", {"Press"}, true};  // the lines start blue
// The toolkit's own scroll bar and its actions.
const std::vector<std::string> kScrollBarActions{"SetFocus", "Increase", "Decrease"};
const std::vector<std::string> kDropDownActions{"ShowMenu", "Press"};

struct GuideTree {
  const char* name;
  const char* binary;
  // The frame's children in order: the window's named controls wherever they
  // lie, and nothing else (no strip, no panel, no line).
  std::vector<Accessible> controls;
  std::optional<Point> line;  // a pixel of a line the chips recolour; the centre grid has no chips
  bool nudge_brings_pointer;  // onto the button, as a click does; the centre grid's leave it
  friend void PrintTo(const GuideTree& g, std::ostream* os) { *os << g.name; }
};

const GuideTree kGuides[] = {
    {"rowguide",
     ROWGUIDE_BINARY,
     {{"label", "Height in pixels"},
      kLeft,
      kRight,
      kUp,
      kDown,
      kStayOnTop,
      kClose,
      {"scroll bar", "Height", kScrollBarActions},
      {"combo box", "Rows", kDropDownActions},
      kRedChip,
      kBlueChipChosen},
     Point{300, 0},
     true},
    {"colguide",
     COLGUIDE_BINARY,
     {{"label", "Width in pixels"},
      kLeft,
      kRight,
      kUp,
      kDown,
      kStayOnTop,
      kClose,
      {"scroll bar", "Width", kScrollBarActions},
      {"combo box", "Columns", kDropDownActions},
      kRedChip,
      kBlueChipChosen},
     Point{0, 100},
     true},
    {"lineguide", LINEGUIDE_BINARY, {kUp, kDown, kStayOnTop, kClose, kBlueChipChosen, kRedChip}, Point{600, 0}, true},
    {"centregrid", CENTREGRID_BINARY, {kLeft, kRight, kUp, kDown, kStayOnTop, kClose}, std::nullopt, false},
};

// A guide started with a screen reader's desktop around it: the
// accessibility bus registered before the guide starts, the screen reader on.
class ScreenReaderSession {
 public:
  explicit ScreenReaderSession(const char* binary) {
    Desktop desktop;
    desktop.prepare = [this](desk::XSession& x) { launcher_.emplace(x, true); };
    guide_.emplace(binary, desktop);
    reader_.emplace(guide_->x(), launcher_->Bus());
  }
  GuideWindow& g() { return *guide_; }
  a11y::ScreenReader& reader() { return *reader_; }

  // The guide's window, once the registry lists the program.
  std::optional<Object> Frame(const std::string& program) {
    std::optional<Object> frame;
    desk::WaitUntil(
        [&] {
          const std::optional<Object> app = reader_->Application(program);
          const std::vector<Object> windows = app ? reader_->Children(*app) : std::vector<Object>{};
          if (!windows.empty()) frame = windows.front();
          return frame.has_value();
        },
        desk::kStartTimeout);
    return frame;
  }

  Accessible Describe(const Object& o) {
    return {reader_->Role(o), reader_->Name(o), reader_->Actions(o), reader_->States(o).count(a11y::kStateChecked) > 0};
  }
  bool Checked(const Object& o) { return reader_->States(o).count(a11y::kStateChecked) > 0; }

 private:
  std::optional<a11y::AccessibilityLauncher> launcher_;  // outlives the guide's start
  std::optional<GuideWindow> guide_;
  std::optional<a11y::ScreenReader> reader_;
};

class ScreenReaderTest : public ::testing::TestWithParam<GuideTree> {
 protected:
  void SetUp() override {
    session_.emplace(GetParam().binary);
    frame_ = session_->Frame(GetParam().name);
    ASSERT_TRUE(frame_) << "the registry never listed " << GetParam().name << "; " << g().app().Describe();
    controls_ = reader().Children(*frame_);
  }

  GuideWindow& g() { return session_->g(); }
  a11y::ScreenReader& reader() { return session_->reader(); }

  // The frame's child a screen reader knows by `name`.
  Object Control(const std::string& name) {
    for (const Object& c : controls_)
      if (reader().Name(c) == name) return c;
    ADD_FAILURE() << "no control named '" << name << "'";
    return {};
  }
  bool Has(const Accessible& control) {
    const auto& expected = GetParam().controls;
    return std::find(expected.begin(), expected.end(), control) != expected.end();
  }
  // Where the control lies in the window, as the screen reader says.
  Rect InWindow(const Object& control) {
    const Rect r = reader().Extents(control).value_or(Rect{});
    const Point at = Point{r.x, r.y} - g().Origin();
    return {at.x, at.y, r.width, r.height};
  }
  bool OnTop() { return desk::HasNetWmState(g().x(), g().window(), "_NET_WM_STATE_ABOVE"); }

  std::optional<ScreenReaderSession> session_;
  std::optional<Object> frame_;
  std::vector<Object> controls_;
};

TEST_P(ScreenReaderTest, TheWindowIsAFrameOfTheNamedControlsAndNothingElse) {
  EXPECT_EQ(reader().Role(*frame_), "frame");
  EXPECT_EQ(reader().Name(*frame_), GetParam().name);
  std::vector<Accessible> found;
  for (const Object& c : controls_) found.push_back(session_->Describe(c));
  EXPECT_EQ(found, GetParam().controls);
  // Nor does anything lie further down that a screen reader cannot name:
  // the drop-down's list and field are its own.
  for (const Object& c : controls_)
    for (const Object& inner : reader().Children(c)) {
      const std::string role = reader().Role(inner);
      EXPECT_TRUE(role == "list" || role == "text") << reader().Name(c) << " holds a " << role;
    }
}

struct NudgeButton {
  const Accessible* button;
  Point step;
};
const NudgeButton kNudges[] = {{&kLeft, {-1, 0}}, {&kRight, {1, 0}}, {&kUp, {0, -1}}, {&kDown, {0, 1}}};

// Pressed through the bus, each nudge moves the window by its pixel and puts
// the pointer where a click on the button puts it; then a click on the same
// button does the same again.
TEST_P(ScreenReaderTest, EachNudgePressedThroughTheBusDoesWhatItsClickDoes) {
  for (const NudgeButton& nudge : kNudges) {
    if (!Has(*nudge.button)) continue;
    SCOPED_TRACE(nudge.button->name);
    const Object button = Control(nudge.button->name);
    const Rect at = InWindow(button);
    desk::MovePointer(g().x(), kPointerAside);
    ASSERT_TRUE(g().WaitFor([&] { return desk::PointerPosition(g().x()) == kPointerAside; }));

    const Point before = g().Origin();
    EXPECT_TRUE(reader().DoAction(button, 0));
    EXPECT_TRUE(g().WaitFor([&] { return g().Origin() == before + nudge.step; }))
        << "at " << g().Origin() << ", from " << before;
    const Point on_button = Point{at.x, at.y} + Point{6, 6};
    // Under mutter the pointer the user sees is its seat's, which no X client moves.
    const bool brings_pointer = GetParam().nudge_brings_pointer && g().WarpsMoveThePointer();
    if (brings_pointer) {
      EXPECT_TRUE(g().WaitFor([&] { return g().PointerInWindow() == on_button; }))
          << "pointer at " << g().PointerInWindow() << " in the window";
    } else {
      EXPECT_EQ(desk::PointerPosition(g().x()), kPointerAside);
    }
    const Point after_press = g().PointerInWindow();

    // The mouse's own click on the button, for the same effect.
    const Point click = g().At(Point{at.x, at.y} + Point{at.width / 2, at.height / 2});
    g().Click(click.x - g().Origin().x, click.y - g().Origin().y);
    EXPECT_TRUE(g().WaitFor([&] { return g().Origin() == before + nudge.step + nudge.step; }))
        << "the click moved it to " << g().Origin();
    if (brings_pointer) {
      EXPECT_TRUE(g().WaitFor([&] { return g().PointerInWindow() == after_press; }))
          << "the click left the pointer at " << g().PointerInWindow() << ", the press at " << after_press;
    }
  }
}

TEST_P(ScreenReaderTest, StayOnTopIsAToggleCheckedWhileTheWindowIsAboveOthers) {
  const Object toggle = Control(kStayOnTop.name);
  ASSERT_FALSE(OnTop());
  EXPECT_FALSE(session_->Checked(toggle));
  for (const bool on : {true, false}) {
    EXPECT_TRUE(reader().DoAction(toggle, 0));
    EXPECT_TRUE(g().WaitFor([&] { return OnTop() == on; })) << "above others: " << OnTop();
    EXPECT_TRUE(g().WaitFor([&] { return session_->Checked(toggle) == on; })) << "checked: " << !on;
  }
}

TEST_P(ScreenReaderTest, EachChipPressedThroughTheBusColoursTheLinesAndIsTheCheckedOne) {
  if (!GetParam().line) GTEST_SKIP() << "no chips";
  const Point line = *GetParam().line;
  const Object red = Control(kRedChip.name), blue = Control(kBlueChipChosen.name);
  for (const auto& [chip, other, colour] : {std::tuple{red, blue, kRed}, std::tuple{blue, red, kBlue}}) {
    SCOPED_TRACE(reader().Name(chip));
    EXPECT_TRUE(reader().DoAction(chip, 0));
    Rgb seen{};
    EXPECT_TRUE(g().WaitFor([&] { return (seen = g().Shot().pixel(line.x, line.y)) == colour; }))
        << "the line at " << line << " is " << seen;
    EXPECT_TRUE(session_->Checked(chip));
    EXPECT_FALSE(session_->Checked(other));
  }
}

TEST_P(ScreenReaderTest, ClosePressedThroughTheBusEndsTheProgram) {
  // The program may end before its answer leaves: the answer is not asked for.
  reader().DoAction(Control(kClose.name), 0);
  EXPECT_TRUE(g().app().WaitExit().ok()) << g().app().Describe();
}

// A screen reader changes nothing the user sees: the window, its shape and
// every pixel are as on a desktop without one.
TEST_P(ScreenReaderTest, TheWindowLooksAsItDoesWithoutAScreenReader) {
  GuideWindow plain(GetParam().binary);
  EXPECT_EQ(g().Geometry(), plain.Geometry());
  EXPECT_EQ(desk::BoundingShape(g().x(), g().window()), desk::BoundingShape(plain.x(), plain.window()));
  const desk::Image read = g().SettledShot(), seen = plain.SettledShot();
  ASSERT_EQ(read.width(), seen.width());
  ASSERT_EQ(read.height(), seen.height());
  long differ = 0;
  for (int y = 0; y < seen.height(); ++y)
    for (int x = 0; x < seen.width(); ++x) differ += read.pixel(x, y) != seen.pixel(x, y);
  EXPECT_EQ(differ, 0) << "pixels differ";
}

// The window tells what Ctrl+C copies and what it would copy now; Ctrl+C
// then copies just that.
TEST_P(ScreenReaderTest, TheWindowSaysWhatCtrlCCopies) {
  const std::string name = GetParam().name;
  const Rect r = g().Geometry();
  const std::string expected =
      name == "rowguide"   ? "the height in pixels: 214"
      : name == "colguide" ? "the width in pixels: 213"
      : name == "lineguide"
          ? "the screen row of the line: " + std::to_string(r.y)
          : "the screen point of the centre, as x,y: " + std::to_string(r.x + 363) + "," + std::to_string(r.y + 260);
  EXPECT_EQ(reader().Description(*frame_), "Ctrl+C copies " + expected);
  desk::MovePointer(g().x(), 5, 5);
  if (name == "colguide") desk::KeyTap(g().x(), XK_Escape);  // its drop-down holds the keys at start
  desk::KeyTap(g().x(), XK_c, ControlMask);
  const std::string measure = expected.substr(expected.rfind(": ") + 2);
  EXPECT_TRUE(g().WaitFor([&] { return desk::ReadSelection(g().x(), "CLIPBOARD", desk::Duration(500)) == measure; }));
}

INSTANTIATE_TEST_SUITE_P(EachGuide, ScreenReaderTest, ::testing::ValuesIn(kGuides),
                         [](const auto& info) { return std::string(info.param.name); });

// The extent through the scroll bar's value.
struct ExtentGuide {
  const char* name;
  const char* binary;
  const char* extent;  // what the scroll bar and the label are named for
  int min, max;
  bool vertical;  // the extent is the window's height
  friend void PrintTo(const ExtentGuide& g, std::ostream* os) { *os << g.name; }
};

const ExtentGuide kExtentGuides[] = {
    {"rowguide", ROWGUIDE_BINARY, "Height", 214, 768, true},
    {"colguide", COLGUIDE_BINARY, "Width", 213, 1024, false},
};

class ScreenReaderExtentTest : public ::testing::TestWithParam<ExtentGuide> {};

TEST_P(ScreenReaderExtentTest, TheScrollBarsValueIsTheExtentAndSettingItResizesTheWindowWithinItsLimits) {
  const ExtentGuide& guide = GetParam();
  ScreenReaderSession session(guide.binary);
  const std::optional<Object> frame = session.Frame(guide.name);
  ASSERT_TRUE(frame) << session.g().app().Describe();
  std::optional<Object> bar, label;
  for (const Object& c : session.reader().Children(*frame)) {
    const std::string name = session.reader().Name(c);
    if (name == guide.extent) bar = c;
    if (name == std::string(guide.extent) + " in pixels") label = c;
  }
  ASSERT_TRUE(bar && label);
  a11y::ScreenReader& reader = session.reader();
  EXPECT_EQ(reader.Value(*bar, "MinimumValue"), guide.min);
  EXPECT_EQ(reader.Value(*bar, "MaximumValue"), guide.max);
  EXPECT_EQ(reader.Value(*bar), guide.min);
  EXPECT_EQ(reader.Description(*label), std::to_string(guide.min));

  auto extent = [&] {
    const Rect r = session.g().Geometry();
    return guide.vertical ? r.height : r.width;
  };
  // A value past the maximum is held at it, as the scroll bar holds a drag.
  for (const auto& [asked, held] : {std::pair{300, 300}, std::pair{guide.max + 500, guide.max}}) {
    SCOPED_TRACE(asked);
    reader.SetValue(*bar, asked);
    EXPECT_TRUE(session.g().WaitFor([&] { return extent() == held; })) << "the window is " << extent();
    EXPECT_EQ(reader.Value(*bar), held);
    EXPECT_EQ(reader.Description(*label), std::to_string(held));
  }
}

INSTANTIATE_TEST_SUITE_P(EachExtentGuide, ScreenReaderExtentTest, ::testing::ValuesIn(kExtentGuides),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace guides
