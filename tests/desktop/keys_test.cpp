// Every guide without the mouse: its keys pressed as a user would, with the
// window active, and each key's effect read off the X server.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "guide_window.h"

namespace guides {
namespace {

Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }

// Where the pointer waits while keys are pressed: on the screen, off every guide.
constexpr Point kPointerAside{5, 5};

struct GuideKeys {
  const char* name;
  const char* binary;
  std::optional<Point> line;  // a pixel of a line the chips recolour; the centre grid has no chips
  bool drop_down_focused;     // the column guide's drop-down has the focus at start
};

const GuideKeys kGuides[] = {
    {"rowguide", ROWGUIDE_BINARY, Point{300, 0}, false},
    {"colguide", COLGUIDE_BINARY, Point{0, 100}, true},
    {"lineguide", LINEGUIDE_BINARY, Point{600, 0}, false},
    {"centregrid", CENTREGRID_BINARY, std::nullopt, false},
};

struct Nudge {
  KeySym key;
  unsigned modifiers;
  Point step;
};

const Nudge kNudges[] = {
    {XK_Left, 0, {-1, 0}},        {XK_Right, 0, {1, 0}},          {XK_Up, 0, {0, -1}},
    {XK_Down, 0, {0, 1}},         {XK_Left, ShiftMask, {-10, 0}}, {XK_Right, ShiftMask, {10, 0}},
    {XK_Up, ShiftMask, {0, -10}}, {XK_Down, ShiftMask, {0, 10}},
};

class GuideKeysTest : public ::testing::TestWithParam<const GuideKeys*> {
 protected:
  void SetUp() override {
    desk::MovePointer(g.x(), kPointerAside);
    // Out of the column guide's drop-down: its keys are the window's from here.
    if (guide.drop_down_focused) desk::KeyTap(g.x(), XK_Escape);
  }
  void Tap(KeySym key, unsigned modifiers = 0) { desk::KeyTap(g.x(), key, modifiers); }
  ::testing::AssertionResult ComesTo(Point origin) {
    if (g.WaitFor([&] { return g.Origin() == origin; })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at " << g.Origin() << ", not " << origin;
  }
  ::testing::AssertionResult LineTurns(Rgb colour) {
    Rgb seen{};
    if (g.WaitFor([&] { return (seen = g.Shot().pixel(guide.line->x, guide.line->y)) == colour; }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the line is " << seen << ", not " << colour;
  }
  bool OnTop() { return desk::HasNetWmState(g.x(), g.window(), "_NET_WM_STATE_ABOVE"); }

  // The test sees every key event the guide's window gets, as a second
  // listener on that window.
  void ListenToTheKeys() {
    Display* dpy = g.x().dpy();
    XWindowAttributes attributes{};
    XGetWindowAttributes(dpy, g.window(), &attributes);
    XSelectInput(dpy, g.window(), attributes.your_event_mask | KeyPressMask);
    XSync(dpy, False);
  }
  // Whether the guide's server has `key` down (or up) within the harness's wait.
  bool ServerHas(KeySym key, bool down) {
    const KeyCode code = XKeysymToKeycode(g.x().dpy(), key);
    return desk::WaitUntil([&] {
      char keys[32] = {};
      XQueryKeymap(g.x().dpy(), keys);
      return ((keys[code / 8] & (1 << (code % 8))) != 0) == down;
    });
  }
  // The presses of each key the window got since the last count, once `last`,
  // tapped after the others, has reached it and been let go: the server has
  // then sent every repeat of the keys before it.
  std::map<KeyCode, int> PressesUpTo(KeySym last) {
    Display* dpy = g.x().dpy();
    const KeyCode last_code = XKeysymToKeycode(dpy, last);
    std::map<KeyCode, int> presses;
    const auto hear = [&] {
      XSync(dpy, False);
      for (XEvent e; XCheckTypedWindowEvent(dpy, g.window(), KeyPress, &e);) ++presses[e.xkey.keycode];
    };
    EXPECT_TRUE(desk::WaitUntil([&] {
      hear();
      return presses[last_code] > 0;
    })) << XKeysymToString(last)
        << " never reached the guide's window";
    EXPECT_TRUE(ServerHas(last, false)) << XKeysymToString(last) << " is still down on the guide's server";
    hear();
    return presses;
  }
  // The presses of `key` the window got since the last count, once its server
  // has the key up and so has sent every repeat of it.
  int PressesHeard(KeySym key) {
    Display* dpy = g.x().dpy();
    EXPECT_TRUE(ServerHas(key, false)) << XKeysymToString(key) << " is still down on the guide's server";
    XSync(dpy, False);
    const KeyCode code = XKeysymToKeycode(dpy, key);
    int presses = 0;
    for (XEvent e; XCheckTypedWindowEvent(dpy, g.window(), KeyPress, &e);) presses += e.xkey.keycode == code;
    return presses;
  }

  const GuideKeys& guide = *GetParam();
  GuideWindow g{guide.binary};
};

TEST_P(GuideKeysTest, ArrowsNudgeByOnePixelShiftArrowsByTenAndThePointerStays) {
  Point expected = g.Origin();
  for (const Nudge& n : kNudges) {
    SCOPED_TRACE(::testing::Message() << "key " << XKeysymToString(n.key) << (n.modifiers ? " with Shift" : ""));
    Tap(n.key, n.modifiers);
    expected = expected + n.step;
    ASSERT_TRUE(ComesTo(expected));
    EXPECT_EQ(desk::PointerPosition(g.x()), kPointerAside);
  }
}

TEST_P(GuideKeysTest, AHeldArrowMovesOnePixelForEachRepeatTheWindowGetsUnderLoad) {
  // The server repeats a held key quickly here.
  XkbSetAutoRepeatRate(g.x().dpy(), XkbUseCoreKbd, 100, 10);
  ListenToTheKeys();
  // Under mutter a key reaches the guide's server through mutter's seat, late
  // on a busy machine: the hold starts once that server has the key down, and
  // the presses are counted once it has it up, when it has sent every repeat.
  const auto hold = [&](KeySym key, std::chrono::milliseconds how_long) {
    desk::KeyDown(g.x(), key);
    EXPECT_TRUE(ServerHas(key, true)) << XKeysymToString(key) << " never reached the guide's server";
    std::this_thread::sleep_for(how_long);
    desk::KeyUp(g.x(), key);
    return PressesHeard(key);
  };
  const Point start = g.Origin();
  int presses = 0;
  {
    const BusyNeighbours load;
    presses = hold(XK_Right, std::chrono::milliseconds(600));
  }
  ASSERT_GT(presses, 5) << "the key repeated";
  const Point way{presses, 0};
  EXPECT_TRUE(ComesTo(start + way)) << presses << " key presses";
  // And it stays there: every move was answered, none is still on its way.
  // A tap is held as long as the machine takes to pass on its release, and
  // past 100 ms the server repeats it too: each press counts. Down, since
  // mutter stops a window's top edge at the screen's (21 repeats took the
  // centre grid there from row 10).
  const int downs = hold(XK_Down, std::chrono::milliseconds(0));
  ASSERT_GE(downs, 1);
  EXPECT_TRUE(ComesTo(start + way + Point{0, downs})) << downs << " presses of Down";
  EXPECT_EQ(desk::PointerPosition(g.x()), kPointerAside);
}

TEST_P(GuideKeysTest, EveryArrowOfAFastBurstCountsUnderLoad) {
  constexpr int kTaps = 40;
  const KeySym key = XK_Left;
  ListenToTheKeys();
  const Point start = g.Origin();
  {
    const BusyNeighbours load;
    for (int i = 0; i < kTaps; ++i) Tap(key);  // none waits for the window to move
  }
  // Through a nested compositor's seat a tap's release can reach the guide's
  // server past its repeat delay on a busy machine: each press counts.
  // The Down after them is counted too, and marks their end: once it has come
  // and gone, every press of Left is in.
  Tap(XK_Down);
  std::map<KeyCode, int> presses = PressesUpTo(XK_Down);
  const int lefts = presses[XKeysymToKeycode(g.x().dpy(), key)];
  const int downs = presses[XKeysymToKeycode(g.x().dpy(), XK_Down)];
  EXPECT_GE(lefts, kTaps) << "taps lost before the guide's window";
  EXPECT_TRUE(ComesTo(start + Point{-lefts, downs})) << lefts << " presses of Left, " << downs << " of Down";
}

TEST_P(GuideKeysTest, RAndBAreTheChipsAndTStaysOnTopAndBack) {
  if (guide.line) {
    Tap(XK_r);
    EXPECT_TRUE(LineTurns(kRed));
    Tap(XK_b);
    EXPECT_TRUE(LineTurns(kBlue));
  }
  const long area = g.Shape().Area();
  Tap(XK_t);
  EXPECT_TRUE(g.WaitFor([&] { return OnTop(); })) << "T puts the window above the others";
  Tap(XK_t);
  EXPECT_TRUE(g.WaitFor([&] { return !OnTop(); })) << "a second T makes it ordinary again";
  EXPECT_EQ(g.Shape().Area(), area);
  EXPECT_EQ(desk::PointerPosition(g.x()), kPointerAside);
}

TEST_P(GuideKeysTest, CtrlWAndCtrlQCloseAndPlainWAndQDoNot) {
  for (const KeySym close : {XK_w, XK_q}) {
    SCOPED_TRACE(XKeysymToString(close));
    GuideWindow other{guide.binary};
    if (guide.drop_down_focused) desk::KeyTap(other.x(), XK_Escape);
    const Point below = other.Origin() + Point{0, 1};
    desk::KeyTap(other.x(), close);
    desk::KeyTap(other.x(), XK_Down);  // answered only after the plain letter
    ASSERT_TRUE(other.WaitFor([&] { return other.Origin() == below; }));
    EXPECT_TRUE(other.app().Running());
    desk::KeyTap(other.x(), close, ControlMask);
    EXPECT_TRUE(other.app().WaitExit().ok()) << other.app().Describe();
  }
}

std::string Name(const ::testing::TestParamInfo<const GuideKeys*>& info) { return info.param->name; }
void PrintTo(const GuideKeys* g, std::ostream* os) { *os << g->name; }

INSTANTIATE_TEST_SUITE_P(Guides, GuideKeysTest, ::testing::Values(&kGuides[0], &kGuides[1], &kGuides[2], &kGuides[3]),
                         Name);

// --- a manager that moves the window without a frame round it ---------------------

// Stands in for a window manager that leaves a frameless window on the root
// and moves it there itself, as mutter does: each move the window asks for
// waits until the test carries it out. Then the server reports the move, and
// the manager adds its own word on the place (a synthetic ConfigureNotify);
// or the manager refuses a move with its word alone, at the place the window
// keeps. Nothing else is managed: the window is already shown.
class UnframedManager {
 public:
  UnframedManager(desk::XSession& x, Window window) : dpy_(x.OpenConnection()), window_(window) {
    XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureRedirectMask);
    XSetInputFocus(dpy_, window_, RevertToPointerRoot, CurrentTime);
    XSync(dpy_, False);
  }
  ~UnframedManager() { XCloseDisplay(dpy_); }
  UnframedManager(const UnframedManager&) = delete;
  UnframedManager& operator=(const UnframedManager&) = delete;

  // Every place the window asked to be moved to so far, in order, once
  // `count` have come or the wait is over.
  std::vector<Point> Asked(std::size_t count) {
    desk::WaitUntil([&] { return ReadRequests().size() >= count; });
    return asked_;
  }
  // The server moves the window, and says so to it.
  void Move(Point to) {
    XMoveWindow(dpy_, window_, to.x, to.y);
    XSync(dpy_, False);
  }
  // The manager's own word on where the window is.
  void Word(Point at) {
    XWindowAttributes a{};
    XGetWindowAttributes(dpy_, window_, &a);
    XEvent e{};
    e.xconfigure.type = ConfigureNotify;
    e.xconfigure.event = e.xconfigure.window = window_;
    e.xconfigure.x = at.x, e.xconfigure.y = at.y;
    e.xconfigure.width = a.width, e.xconfigure.height = a.height;
    e.xconfigure.above = None;
    XSendEvent(dpy_, window_, False, StructureNotifyMask, &e);
    XSync(dpy_, False);
  }

 private:
  const std::vector<Point>& ReadRequests() {
    XSync(dpy_, False);
    while (XPending(dpy_) > 0) {
      XEvent e;
      XNextEvent(dpy_, &e);
      if (e.type != ConfigureRequest || e.xconfigurerequest.window != window_) continue;
      if ((e.xconfigurerequest.value_mask & (CWX | CWY)) != 0)
        asked_.push_back({e.xconfigurerequest.x, e.xconfigurerequest.y});
    }
    return asked_;
  }

  Display* dpy_;
  Window window_;
  std::vector<Point> asked_;
};

template <class TestBase>
class UnframedManagerFixture : public TestBase {
 protected:
  void Tap(KeySym key) { desk::KeyTap(g.x(), key); }
  Point Along(int dx, int dy = 0) const { return start + Point{dx, dy}; }
  using Places = std::vector<Point>;

  GuideWindow g{ROWGUIDE_BINARY, false};
  const Point start = g.Origin();
  UnframedManager manager{g.x(), g.window()};
};

using UnframedManagerKeys = UnframedManagerFixture<::testing::Test>;

// The server's report of a move and the manager's word on one come apart:
// by the word, newer moves are on their way. A word on the move the server
// reported, or on an older one (the server having reported a newer), says
// nothing new; the next arrow goes on from the last move asked for.
struct LateWord {
  const char* name;
  int moved_to, word_at;  // pixels right of the start
};

const LateWord kLateWords[] = {
    {"OnTheMoveTheServerReported", 1, 1},
    {"OnAnOlderMove", 2, 1},
};

void PrintTo(const LateWord& w, std::ostream* os) { *os << w.name; }

class UnframedManagerLateWord : public UnframedManagerFixture<::testing::TestWithParam<LateWord>> {};

TEST_P(UnframedManagerLateWord, RefusesNoNewerMove) {
  const LateWord& c = GetParam();
  Tap(XK_Right);
  Tap(XK_Right);
  ASSERT_EQ(manager.Asked(2), (Places{Along(1), Along(2)}));
  manager.Move(Along(c.moved_to));
  Tap(XK_Right);  // asked once the program has taken the server's report
  ASSERT_EQ(manager.Asked(3), (Places{Along(1), Along(2), Along(3)}));
  manager.Word(Along(c.word_at));
  Tap(XK_Right);
  const Places asked = manager.Asked(4);
  EXPECT_EQ(asked, (Places{Along(1), Along(2), Along(3), Along(4)}));
  for (std::size_t i = c.moved_to; i < asked.size(); ++i) {
    manager.Move(asked[i]);
    manager.Word(asked[i]);
  }
  EXPECT_TRUE(g.WaitFor([&] { return g.Origin() == Along(4); })) << g.Origin();
  Tap(XK_Down);
  const Places then = manager.Asked(asked.size() + 1);
  ASSERT_GT(then.size(), asked.size()) << "no move asked for Down";
  EXPECT_EQ(then.back(), Along(4, 1));
}

INSTANTIATE_TEST_SUITE_P(Words, UnframedManagerLateWord, ::testing::ValuesIn(kLateWords),
                         [](const auto& info) { return std::string(info.param.name); });

// A word alone, at the place the window keeps, still refuses the move on its
// way: the next arrow goes on from where the window really is. The window may
// first ask for that place again; the arrow's move is the next one elsewhere.
TEST_F(UnframedManagerKeys, TheManagersWordAloneRefusesTheMoveOnItsWay) {
  Tap(XK_Right);
  ASSERT_EQ(manager.Asked(1), Places{Along(1)});
  manager.Move(Along(1));
  manager.Word(Along(1));
  ASSERT_TRUE(g.WaitFor([&] { return g.Origin() == Along(1); })) << g.Origin();
  Tap(XK_Right);
  ASSERT_EQ(manager.Asked(2), (Places{Along(1), Along(2)}));
  manager.Word(Along(1));  // refused: the window stays where it is
  Tap(XK_Right);
  std::optional<Point> elsewhere;
  desk::WaitUntil([&] {
    const Places asked = manager.Asked(3);
    for (std::size_t i = 2; i < asked.size() && !elsewhere; ++i)
      if (asked[i] != Along(1)) elsewhere = asked[i];
    return elsewhere.has_value();
  });
  ASSERT_TRUE(elsewhere) << "no move asked for the third arrow";
  EXPECT_EQ(*elsewhere, Along(2));
}

// A manager that has carried out a move of the window and then falls behind
// (a busy machine holding it up for seconds) is waited for: an arrow pressed
// meanwhile goes on from the move still on its way, not from where the window
// stands, and the window ends where every arrow took it.
TEST_F(UnframedManagerKeys, AManagerThatHasMovedTheWindowIsWaitedForWhenItFallsBehind) {
  Tap(XK_Right);
  ASSERT_EQ(manager.Asked(1), Places{Along(1)});
  manager.Move(Along(1));
  manager.Word(Along(1));
  ASSERT_TRUE(g.WaitFor([&] { return g.Origin() == Along(1); })) << g.Origin();
  Tap(XK_Right);
  ASSERT_EQ(manager.Asked(2), (Places{Along(1), Along(2)}));
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // mutter was held up so under load
  Tap(XK_Right);
  const Places asked = manager.Asked(3);
  EXPECT_EQ(asked, (Places{Along(1), Along(2), Along(3)})) << "the third arrow started from where the window stood";
  for (std::size_t i = 1; i < asked.size(); ++i) {
    manager.Move(asked[i]);
    manager.Word(asked[i]);
  }
  EXPECT_TRUE(g.WaitFor([&] { return g.Origin() == Along(3); })) << g.Origin();
}

// Right, Left, Right, with the server's report of the first move come and the
// second still on its way: the window system's idea of the window is the
// first place again, yet the window is going to the second. The third arrow
// is still asked for, and the window ends there.
TEST_F(UnframedManagerKeys, AMoveBackToAPlaceReportedWhileAnotherIsOnItsWayIsAsked) {
  Tap(XK_Right);
  Tap(XK_Left);
  ASSERT_EQ(manager.Asked(2), (Places{Along(1), Along(0)}));
  manager.Move(Along(1));
  Tap(XK_Right);  // asked once the program has taken the server's report
  const Places asked = manager.Asked(3);
  ASSERT_EQ(asked, (Places{Along(1), Along(0), Along(1)})) << "the third arrow was not asked for";
  for (std::size_t i = 1; i < asked.size(); ++i) manager.Move(asked[i]);
  EXPECT_TRUE(g.WaitFor([&] { return g.Origin() == Along(1); })) << g.Origin();
  Tap(XK_Down);
  const Places then = manager.Asked(asked.size() + 1);
  ASSERT_GT(then.size(), asked.size()) << "no move asked for Down";
  EXPECT_EQ(then.back(), Along(1, 1));
}

// The line guide has no left and right buttons, yet its left and right keys
// place it: its long line comes along on the screen, and the pointer stays.
TEST(LineGuideKeys, LeftAndRightNudgeByOnePixelShiftByTenAndTheLongLineComesAlong) {
  GuideWindow g{LINEGUIDE_BINARY};
  desk::MovePointer(g.x(), kPointerAside);
  constexpr Point kOnTheLongLine{600, 0};
  const Rgb line = g.SettledShot().pixel(kOnTheLongLine.x, kOnTheLongLine.y);
  ASSERT_TRUE(line == kBlue || line == kRed) << line;
  struct Step {
    KeySym key;
    unsigned modifiers;
    int dx;
  };
  const Step steps[] = {
      {XK_Left, 0, -1},          {XK_Right, 0, +1},          {XK_Right, 0, +1},
      {XK_Left, ShiftMask, -10}, {XK_Right, ShiftMask, +10}, {XK_Right, ShiftMask, +10},
  };
  Point expected = g.Origin();
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << XKeysymToString(s.key) << (s.modifiers ? " with Shift" : ""));
    desk::KeyTap(g.x(), s.key, s.modifiers);
    expected = expected + Point{s.dx, 0};
    ASSERT_TRUE(g.WaitFor([&] { return g.Origin() == expected; })) << "at " << g.Origin() << ", not " << expected;
    EXPECT_TRUE(g.WaitFor([&] { return g.Shot().pixel(kOnTheLongLine.x, kOnTheLongLine.y) == line; }))
        << "the long line is not on the screen where the window now is";
    EXPECT_EQ(desk::PointerPosition(g.x()), kPointerAside);
  }
}

// --- the row and the column guide: extent and division -------------------------------

using Lines = std::vector<int>;

struct ExtentKeys {
  const char* name;
  const char* binary;
  bool upright_lines;  // the column guide's, read along a row
  int read_at;
  int min_extent, max_extent;
  Rect drop_down;  // its text field, without the arrow button
  Point drop_down_arrow;
  std::map<int, Lines> divisions;  // each digit's lines: near edge, dividers and far edge, at the start extent
  bool drop_down_focused;
};

const ExtentKeys kExtentGuides[] = {
    {"rowguide",
     ROWGUIDE_BINARY,
     false,
     300,
     214,
     768,
     {1, 12, 27, 22},
     {34, 22},
     // P = 214: 2 divides at P div 2 - 1, the others at multiples of P div N.
     {{2, {0, 106, 213}},
      {3, {0, 71, 142, 213}},
      {4, {0, 53, 106, 159, 213}},
      {5, {0, 42, 84, 126, 168, 213}},
      {6, {0, 35, 70, 105, 140, 175, 213}},
      {7, {0, 30, 60, 90, 120, 150, 180, 213}},
      {8, {0, 26, 52, 78, 104, 130, 156, 182, 213}},
      {9, {0, 23, 46, 69, 92, 115, 138, 161, 184, 213}}},
     false},
    {"colguide",
     COLGUIDE_BINARY,
     true,
     100,
     213,
     1024,
     {160, 483, 27, 22},
     {194, 493},
     // P = 213.
     {{2, {0, 105, 212}},
      {3, {0, 71, 142, 212}},
      {4, {0, 53, 106, 159, 212}},
      {5, {0, 42, 84, 126, 168, 212}},
      {6, {0, 35, 70, 105, 140, 175, 212}},
      {7, {0, 30, 60, 90, 120, 150, 180, 212}},
      {8, {0, 26, 52, 78, 104, 130, 156, 182, 212}},
      {9, {0, 23, 46, 69, 92, 115, 138, 161, 184, 212}}},
     true},
};

// A rectangle's pixels of a screenshot, row by row.
std::vector<Rgb> PixelsOf(const desk::Image& shot, const Rect& r) {
  std::vector<Rgb> pixels;
  for (int y = r.y; y < r.y + r.height; ++y)
    for (int x = r.x; x < r.x + r.width; ++x) pixels.push_back(shot.pixel(x, y));
  return pixels;
}

class ExtentKeysTest : public ::testing::TestWithParam<const ExtentKeys*> {
 protected:
  void Tap(KeySym key, unsigned modifiers = 0) { desk::KeyTap(g.x(), key, modifiers); }
  int WindowExtent() {
    const Rect r = g.Geometry();
    return guide.upright_lines ? r.width : r.height;
  }
  Lines LinesNow() {
    const desk::Image shot = g.Shot();
    Lines at;
    const int across = guide.upright_lines ? shot.width() : shot.height();
    for (int i = 0; i < across; ++i)
      if ((guide.upright_lines ? shot.pixel(i, guide.read_at) : shot.pixel(guide.read_at, i)) == kBlue) at.push_back(i);
    return at;
  }
  ::testing::AssertionResult LinesAt(const Lines& lines) {
    Lines seen;
    if (g.WaitFor([&] { return (seen = LinesNow()) == lines; })) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "lines at";
    for (int at : seen) failure << " " << at;
    return failure;
  }
  // The extent P comes to `p`: the far edge line at P - 1, the window P long
  // above the minimum.
  ::testing::AssertionResult ExtentIs(int p) {
    if (!LinesAt({0, p - 1})) return LinesAt({0, p - 1});
    if (p > guide.min_extent && !g.WaitFor([&] { return WindowExtent() == p; }))
      return ::testing::AssertionFailure() << "the window is " << WindowExtent() << " long, not " << p;
    return ::testing::AssertionSuccess();
  }
  std::vector<Rgb> DropDown(const desk::Image& shot) { return PixelsOf(shot, guide.drop_down); }
  // Where two pictures of the drop-down differ: how many pixels, the first few.
  std::string Differences(const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
    std::ostringstream out;
    int n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
      if (!(a[i] == b[i]) && ++n <= 6)
        out << " " << int(i) % guide.drop_down.width << "," << int(i) / guide.drop_down.width << ": " << a[i] << " / "
            << b[i] << ";";
    return " " + std::to_string(n) + " pixels" + out.str();
  }
  // The column guide opens with the focus in its drop-down, which draws its
  // frame: Escape hands the keys to the window, and the frame goes once the
  // key has come through (under a nested compositor, a while later).
  void FocusToTheWindow() {
    if (!guide.drop_down_focused) return;
    // The field and its arrow: 39 pixels across.
    const Rect whole{guide.drop_down.x, guide.drop_down.y, 39, guide.drop_down.height};
    const std::vector<Rgb> focused = PixelsOf(g.SettledShot(), whole);
    Tap(XK_Escape);
    ASSERT_TRUE(g.WaitFor([&] { return PixelsOf(g.Shot(), whole) != focused; }))
        << "the drop-down keeps its focus frame";
  }
  // The list opened with its arrow, the item picked with the mouse.
  void ChooseWithTheMouse(int n) {
    g.Click(guide.drop_down_arrow.x, guide.drop_down_arrow.y);
    Window list = 0;
    ASSERT_TRUE(g.WaitFor([&] {
      for (Window w : g.app().Windows())
        if (w != g.window()) list = w;
      return list != 0;
    }));
    Rect r;
    ASSERT_TRUE(g.WaitFor([&] {
      const auto at = desk::RootGeometry(g.x(), list);
      if (at) r = *at;
      return at && r.height > 8 * 10;
    }));
    const int item = r.height / 8;
    desk::Click(g.x(), r.x + r.width / 2, r.y + item * (n - 2) + item / 2);
    ASSERT_TRUE(g.WaitFor([&] { return !desk::WindowViewable(g.x(), list); }));
  }

  const ExtentKeys& guide = *GetParam();
  GuideWindow g{guide.binary};
};

TEST_P(ExtentKeysTest, ExtentKeysStepAsTheScrollBarDoesAndStopAtItsLimits) {
  if (guide.drop_down_focused) Tap(XK_Escape);
  const int min = guide.min_extent;
  struct Step {
    KeySym key;
    unsigned modifiers;
    int by;
  };
  const Step steps[] = {
      {XK_Next, 0, +1},           {XK_Next, ShiftMask, +10}, {XK_plus, 0, +1},
      {XK_equal, 0, +1},          {XK_KP_Add, 0, +1},        {XK_KP_Add, ShiftMask, +10},
      {XK_minus, 0, -1},          {XK_KP_Subtract, 0, -1},   {XK_KP_Subtract, ShiftMask, -10},
      {XK_Prior, ShiftMask, -10}, {XK_Prior, 0, -1},
  };
  int p = min;
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << XKeysymToString(s.key) << (s.modifiers ? " with Shift" : ""));
    Tap(s.key, s.modifiers);
    p += s.by;
    ASSERT_TRUE(ExtentIs(p));
  }
  ASSERT_EQ(p, min + 1);
  Tap(XK_Next);
  Tap(XK_Next);
  ASSERT_TRUE(ExtentIs(min + 3));
  Tap(XK_Prior, ShiftMask);  // ten down from three above the minimum: to the minimum
  EXPECT_TRUE(ExtentIs(min));
  EXPECT_EQ(WindowExtent(), min + 3) << "a jump to the minimum leaves the window as it was, as with the thumb";
  Tap(XK_Prior);
  Tap(XK_Next);
  EXPECT_TRUE(ExtentIs(min + 1)) << "nothing below the minimum";
  // Up to the maximum, and no further.
  for (int i = 0; i < (guide.max_extent - min) / 10 + 2; ++i) Tap(XK_Next, ShiftMask);
  EXPECT_TRUE(g.WaitFor([&] { return WindowExtent() == guide.max_extent; })) << WindowExtent();
  Tap(XK_Prior);
  EXPECT_TRUE(g.WaitFor([&] { return WindowExtent() == guide.max_extent - 1; })) << WindowExtent();
}

// Nudge keys and extent keys pressed as fast as a script sends them, on a
// busy machine, none waiting for the window: after each burst the window has
// moved by every nudge and grown or shrunk by every step, whichever came
// first. A step that goes out before the window manager has answered a nudge
// must not take the window back to where it was, nor a nudge the window back
// to its size before a step.
TEST_P(ExtentKeysTest, EveryNudgeAndStepOfAFastMixedBurstCounts) {
  if (guide.drop_down_focused) Tap(XK_Escape);
  struct Press {
    KeySym key;
    unsigned modifiers;
  };
  const Press shift_down{XK_Down, ShiftMask}, shift_right{XK_Right, ShiftMask}, shift_next{XK_Next, ShiftMask};
  const Press down{XK_Down, 0}, up{XK_Up, 0}, next{XK_Next, 0}, prior{XK_Prior, 0};
  auto in_turn = [](std::vector<Press> presses, int times) {
    std::vector<Press> all;
    for (int i = 0; i < times; ++i) all.insert(all.end(), presses.begin(), presses.end());
    return all;
  };
  struct Burst {
    const char* name;
    std::vector<Press> presses;
    Point moved;
    int grown;
  };
  const Burst bursts[] = {
      {"three Shift+Down, two Shift+Page Down",
       {shift_down, shift_down, shift_down, shift_next, shift_next},
       {0, 30},
       20},
      {"two Shift+Page Down, three Shift+Down",
       {shift_next, shift_next, shift_down, shift_down, shift_down},
       {0, 30},
       20},
      {"Shift+Right and Shift+Page Down in turn, three times", in_turn({shift_right, shift_next}, 3), {30, 0}, 30},
      {"Down and Page Down in turn, ten times", in_turn({down, next}, 10), {0, 10}, 10},
      {"Page Up and Up in turn, ten times", in_turn({prior, up}, 10), {0, -10}, -10},
  };
  Point origin = g.Origin();
  int p = guide.min_extent;
  for (const Burst& burst : bursts) {
    SCOPED_TRACE(burst.name);
    {
      const BusyNeighbours load;
      for (const Press& press : burst.presses) Tap(press.key, press.modifiers);
    }
    origin = origin + burst.moved;
    p += burst.grown;
    EXPECT_TRUE(g.WaitFor([&] { return g.Origin() == origin; })) << "at " << g.Origin() << ", not " << origin;
    ASSERT_TRUE(ExtentIs(p));
    ASSERT_EQ(g.Origin(), origin) << "the window stays where the burst left it";
  }
}

TEST_P(ExtentKeysTest, DigitsPickTheDivisionFromTheListAsTheMouseDoes) {
  if (guide.drop_down_focused) Tap(XK_Escape);
  // Up and down the list, so that each digit also parks the lines the one
  // before it used.
  for (const int n : {2, 9, 3, 8, 4, 7, 5, 6}) {
    SCOPED_TRACE(n);
    Tap(XK_0 + n);
    EXPECT_TRUE(LinesAt(guide.divisions.at(n)));
  }
  ASSERT_EQ(guide.divisions.size(), 8u) << "a digit from 2 to 9 is left out";
  {
    // The keypad's digits too, with Num Lock on (off, they are arrows), set
    // with its key as a user does: mutter keeps its seat's own lock state,
    // which a lock set on the X server does not reach.
    Tap(XK_Num_Lock);
    desk::KeyDown(g.x(), XK_KP_4);
    desk::KeyUp(g.x(), XK_KP_4);
    Tap(XK_Num_Lock);
  }
  EXPECT_TRUE(LinesAt(guide.divisions.at(4)));
  Tap(XK_1);  // no such item: nothing changes
  Tap(XK_3);
  EXPECT_TRUE(LinesAt(guide.divisions.at(3)));
  // The field shows what a pick with the mouse shows, once the drop-down
  // the mouse gave the focus hands it back.
  Tap(XK_9);
  ASSERT_TRUE(LinesAt(guide.divisions.at(9)));
  const std::vector<Rgb> by_key = DropDown(g.SettledShot());
  Tap(XK_3);
  ASSERT_TRUE(LinesAt(guide.divisions.at(3)));
  ChooseWithTheMouse(9);
  ASSERT_TRUE(LinesAt(guide.divisions.at(9)));
  Tap(XK_Escape);
  desk::MovePointer(g.x(), kPointerAside);
  std::vector<Rgb> by_mouse;
  EXPECT_TRUE(g.WaitFor([&] { return (by_mouse = DropDown(g.Shot())) == by_key; }))
      << "the field after the key 9 differs from the field after picking 9:" << Differences(by_key, by_mouse);
}

TEST_P(ExtentKeysTest, TheFocusedDropDownKeepsItsKeysUntilEscape) {
  g.Click(guide.drop_down.x + 8, guide.drop_down.y + 10);  // into the field: the focus at start for the column guide
  const Point start = g.Origin();
  desk::KeyTap(g.x(), XK_a, ControlMask);
  desk::TypeText(g.x(), "4");  // the field's: "4"
  ASSERT_TRUE(LinesAt(guide.divisions.at(4)));
  desk::TypeText(g.x(), "5");  // "45": no line moves, where the window's 5 would divide in five
  Tap(XK_Left);
  Tap(XK_Right);
  Tap(XK_Left, ShiftMask);
  Tap(XK_Escape);
  Tap(XK_Down);  // the window's now
  ASSERT_TRUE(g.WaitFor([&] { return g.Origin() == start + Point{0, 1}; })) << g.Origin();
  EXPECT_TRUE(LinesAt(guide.divisions.at(4))) << "the drop-down took the 5";
  Tap(XK_9);
  EXPECT_TRUE(LinesAt(guide.divisions.at(9)));
  EXPECT_EQ(g.Origin(), (start + Point{0, 1})) << "the drop-down took the left and right arrows";
}

// Where a click gives the scroll bar the keys: its far arrow, one step of the
// extent. The arrow key with which the bar then steps the extent up (the
// column guide's bar steps up with ←), and how that key moves the window.
struct ScrollBarKeys {
  const char* name;
  Point far_arrow;
  KeySym bars_arrow;
  Point window_step;
};

const ScrollBarKeys kScrollBarKeys[] = {
    {"rowguide", {7, 205}, XK_Down, {0, 1}},
    {"colguide", {192, 512}, XK_Left, {-1, 0}},
};

TEST_P(ExtentKeysTest, TheClickedScrollBarKeepsItsArrowUntilEscape) {
  const ScrollBarKeys* bar = nullptr;
  for (const ScrollBarKeys& b : kScrollBarKeys)
    if (std::string(b.name) == guide.name) bar = &b;
  ASSERT_NE(bar, nullptr);
  auto far_edge = [&] {
    const Lines lines = LinesNow();
    return lines.empty() ? -1 : lines.back();
  };
  const int before_click = far_edge();
  g.Click(bar->far_arrow.x, bar->far_arrow.y);
  ASSERT_TRUE(g.WaitFor([&] { return far_edge() == before_click + 1; })) << far_edge();
  desk::MovePointer(g.x(), kPointerAside);
  const Point start = g.Origin();
  Tap(bar->bars_arrow);  // the bar's
  ASSERT_TRUE(g.WaitFor([&] { return far_edge() == before_click + 2; })) << far_edge();
  Tap(XK_Escape);
  Tap(bar->bars_arrow);  // the window's now
  EXPECT_TRUE(g.WaitFor([&] { return g.Origin() == start + bar->window_step; })) << g.Origin();
  Tap(XK_Next);  // and the window's extent key, which steps by one as the bar does
  EXPECT_TRUE(g.WaitFor([&] { return far_edge() == before_click + 3; })) << far_edge();
  EXPECT_EQ(g.Origin(), start + bar->window_step) << "the bar took the arrow after Escape";
}

// The arrow button of the drop-down: the rest of its 39 pixels beside the field.
Rect DropDownArrow(const ExtentKeys& guide) {
  const Rect field = guide.drop_down;
  return {field.x + field.width, field.y, 39 - field.width, field.height};
}

TEST_P(ExtentKeysTest, TheDropDownsArrowLosesTheHoverShadeOnceThePointerLeavesAfterAPick) {
  ASSERT_NO_FATAL_FAILURE(FocusToTheWindow());
  const Rect arrow = DropDownArrow(guide);
  auto arrow_pixels = [&](const desk::Image& shot) { return PixelsOf(shot, arrow); };
  const std::vector<Rgb> untouched = arrow_pixels(g.SettledShot());
  ChooseWithTheMouse(4);
  ASSERT_TRUE(LinesAt(guide.divisions.at(4)));
  Tap(XK_Escape);  // the focus back to the window, as before the pick
  desk::MovePointer(g.x(), kPointerAside);
  std::vector<Rgb> after;
  if (g.WaitFor([&] { return (after = arrow_pixels(g.Shot())) == untouched; })) return;
  std::ostringstream differences;
  int n = 0;
  for (std::size_t i = 0; i < untouched.size() && i < after.size(); ++i)
    if (!(untouched[i] == after[i]) && ++n <= 6)
      differences << " " << arrow.x + int(i) % arrow.width << "," << arrow.y + int(i) / arrow.width << ": "
                  << untouched[i] << " / " << after[i] << ";";
  ADD_FAILURE() << "the arrow keeps a shade after the pick: " << n << " pixels differ" << differences.str();
}

TEST_P(ExtentKeysTest, TheDropDownsArrowTakesTheHoverShadeAgainWhenThePointerComesBackAfterAPick) {
  ASSERT_NO_FATAL_FAILURE(FocusToTheWindow());
  const Rect arrow = DropDownArrow(guide);
  auto arrow_pixels = [&](const desk::Image& shot) { return PixelsOf(shot, arrow); };
  const std::vector<Rgb> untouched = arrow_pixels(g.SettledShot());
  desk::MovePointer(g.x(), g.At(guide.drop_down_arrow));
  ASSERT_TRUE(g.WaitFor([&] { return arrow_pixels(g.Shot()) != untouched; })) << "no hover shade at all";
  const std::vector<Rgb> hovered = arrow_pixels(g.Shot());
  ChooseWithTheMouse(4);
  ASSERT_TRUE(LinesAt(guide.divisions.at(4)));
  Tap(XK_Escape);
  desk::MovePointer(g.x(), kPointerAside);
  ASSERT_TRUE(g.WaitFor([&] { return arrow_pixels(g.Shot()) == untouched; }));
  desk::MovePointer(g.x(), g.At(guide.drop_down_arrow));
  EXPECT_TRUE(g.WaitFor([&] { return arrow_pixels(g.Shot()) == hovered; })) << "the shade does not come back";
}

TEST(ColumnGuideKeys, TheDropDownHasTheFocusAtStartAndKeepsItsArrows) {
  GuideWindow g{COLGUIDE_BINARY};
  const Point start = g.Origin();
  desk::KeyTap(g.x(), XK_Right);
  desk::KeyTap(g.x(), XK_Left);
  desk::KeyTap(g.x(), XK_Escape);
  desk::KeyTap(g.x(), XK_Up);
  ASSERT_TRUE(g.WaitFor([&] { return g.Origin() == start + Point{0, -1}; })) << g.Origin();
}

std::string ExtentName(const ::testing::TestParamInfo<const ExtentKeys*>& info) { return info.param->name; }
void PrintTo(const ExtentKeys* g, std::ostream* os) { *os << g->name; }

INSTANTIATE_TEST_SUITE_P(ExtentGuides, ExtentKeysTest, ::testing::Values(&kExtentGuides[0], &kExtentGuides[1]),
                         ExtentName);

}  // namespace
}  // namespace guides
