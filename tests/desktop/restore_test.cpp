// Where the user left it: each guide set up, closed every way there is and
// started with --restore; every kind of bad state; a state folder that cannot
// be written; and Ctrl+C read back by another X client.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "guide_window.h"
#include "harness/clipboard.h"

namespace guides {
namespace {

namespace fs = std::filesystem;

struct Guide {
  const char* name;
  const char* binary;
  Rect place;  // where it opens by itself on a 1920 x 1080 screen
  Rect close;  // the red cross
  bool sideways, extent, chips;
  bool drop_down_focused;         // the column guide's drop-down has the focus at start
  bool upright_lines;             // the column guide's extent is its width
  std::optional<Rect> drop_down;  // left out of pixel comparisons: its focus is not kept
};

const Guide kRowGuide{"rowguide", ROWGUIDE_BINARY, {704, 433, 512, 214}, {19, 145, 15, 13}, true, true, true,
                      false,      false,           Rect{1, 12, 39, 22}};
const Guide kColumnGuide{
    "colguide", COLGUIDE_BINARY,       {853, 279, 214, 521}, {127, 488, 15, 13}, true, true, true, true,
    true,       Rect{160, 483, 39, 22}};
const Guide kLineGuide{"lineguide", LINEGUIDE_BINARY, {626, 505, 667, 69}, {21, 33, 15, 13}, false, false, true, false,
                       false,       std::nullopt};
const Guide kCentreGrid{
    "centregrid", CENTREGRID_BINARY, {40, 10, 727, 521}, {413, 504, 15, 13}, true, false, false, false,
    false,        std::nullopt};

void PrintTo(const Guide* g, std::ostream* os) { *os << g->name; }
std::string NameOf(const ::testing::TestParamInfo<const Guide*>& info) { return info.param->name; }

constexpr Point kPointerAside{1919, 1079};

// A state home of the test's own, given to every guide it starts.
class StateHome {
 public:
  StateHome() {
    char pattern[] = "/tmp/guide-restore-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
    root_ = pattern;
  }
  ~StateHome() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const fs::path& root() const { return root_; }
  fs::path FileOf(const Guide& g) const { return root_ / "screenguides" / (std::string(g.name) + ".conf"); }
  void Put(const Guide& g, const std::string& bytes) const {
    fs::create_directories(FileOf(g).parent_path());
    std::ofstream(FileOf(g), std::ios::binary) << bytes;
  }

 private:
  fs::path root_;
};

Desktop On(const StateHome& home, std::vector<std::string> arguments = {}) {
  return Desktop{.environment = {{"XDG_STATE_HOME", home.root().string()}}, .arguments = std::move(arguments)};
}

int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// What a user sees of a guide: its place, its pixels, its stacking band.
struct Seen {
  Rect place;
  desk::Image shot;
  bool above;
};

// Once the program is done with the keys before it: still for 300 ms at one
// place. A busy machine can hold a key's repaint, or the manager's answer to
// its resize, past the harness's usual 60 ms of stillness, and a SIGTERM
// overtakes keys still queued.
Seen Look(GuideWindow& g) {
  desk::MovePointer(g.x(), kPointerAside);
  desk::WaitUntil([&] { return desk::ShownAsDrawn(g.x(), g.window()); });
  Rect place = g.Geometry();
  desk::Image shot;
  for (int tries = 0; tries < 5; ++tries) {
    shot = desk::SettledScreenshot(g.x(), place, desk::Duration(5000), desk::Duration(50), 6);
    const Rect now = g.Geometry();
    if (now == place) break;
    place = now;
  }
  return {place, std::move(shot), desk::HasNetWmState(g.x(), g.window(), "_NET_WM_STATE_ABOVE")};
}

// The restored window comes to look as the closed one looked.
::testing::AssertionResult LooksAsItWas(GuideWindow& g, const Seen& was, const Guide& guide) {
  ::testing::AssertionResult same = ::testing::AssertionFailure();
  g.WaitFor([&] {
    const Seen now = Look(g);
    if (now.place != was.place) return bool(same = ::testing::AssertionFailure() << "at " << now.place);
    if (now.above != was.above) return bool(same = ::testing::AssertionFailure() << "above others: " << now.above);
    return bool(same = SamePixels(now.shot, was.shot, guide.drop_down.value_or(Rect{})));
  });
  return same;
}

void Tap(GuideWindow& g, KeySym key, unsigned modifiers = 0, int times = 1) {
  for (int i = 0; i < times; ++i) desk::KeyTap(g.x(), key, modifiers);
}

// Round `k`'s changes, through the keys (each does what its control does).
void SetUpRound(GuideWindow& g, const Guide& guide, int k) {
  desk::MovePointer(g.x(), kPointerAside);
  if (guide.drop_down_focused) Tap(g, XK_Escape);
  const Point from = g.Origin();
  if (guide.sideways) Tap(g, XK_Right, ShiftMask, k + 1);
  Tap(g, XK_Down, ShiftMask, 2);
  Tap(g, XK_Up);
  g.WaitFor([&] { return g.Origin() == Point{from.x + (guide.sideways ? 10 * (k + 1) : 0), from.y + 19}; });
  if (guide.extent) {
    Tap(g, XK_Next, ShiftMask, k + 1);
    Tap(g, XK_Next);
    Tap(g, XK_2 + k + 1);  // 3 to 6 rows or columns
  }
  if (guide.chips) Tap(g, k % 2 == 0 ? XK_r : XK_b);
  Tap(g, XK_t);
  // The keys come in order: once T has taken, so have those before it.
  EXPECT_TRUE(g.WaitFor([&] { return desk::HasNetWmState(g.x(), g.window(), "_NET_WM_STATE_ABOVE") == (k % 2 == 0); }))
      << "T did not take in round " << k;
}

// The window manager's close, as its title bar's button asks for it.
void WindowManagerCloses(GuideWindow& g) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = g.window();
  e.xclient.message_type = XInternAtom(g.x().dpy(), "_NET_CLOSE_WINDOW", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = CurrentTime;
  e.xclient.data.l[1] = 2;  // from a pager or the like: the user's own request
  XSendEvent(g.x().dpy(), g.x().root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(g.x().dpy());
}

enum class Close { kCtrlW, kRedCross, kWindowManager, kTerminate };
const char* CloseName(Close c) {
  switch (c) {
    case Close::kCtrlW: return "Ctrl+W";
    case Close::kRedCross: return "the red cross";
    case Close::kWindowManager: return "the window manager's close";
    case Close::kTerminate: return "SIGTERM";
  }
  return "";
}

void CloseBy(GuideWindow& g, const Guide& guide, Close how) {
  switch (how) {
    case Close::kCtrlW: Tap(g, XK_w, ControlMask); break;
    case Close::kRedCross:
      g.Click(guide.close.x + guide.close.width / 2, guide.close.y + guide.close.height / 2);
      break;
    case Close::kWindowManager: WindowManagerCloses(g); break;
    case Close::kTerminate: g.app().Signal(SIGTERM); break;
  }
}

class EveryGuide : public ::testing::TestWithParam<const Guide*> {
 protected:
  const Guide& guide = *GetParam();
  StateHome home;
};

TEST_P(EveryGuide, EverySettingComesBackAfterEveryWayOfClosing) {
  std::optional<GuideWindow> g;
  g.emplace(guide.binary, On(home));
  int k = 0;
  for (const Close how : {Close::kCtrlW, Close::kRedCross, Close::kWindowManager, Close::kTerminate}) {
    SCOPED_TRACE(CloseName(how));
    SetUpRound(*g, guide, k++);
    const Seen was = Look(*g);
    CloseBy(*g, guide, how);
    const desk::ExitStatus status = g->app().WaitExit();
    EXPECT_TRUE(status.ok()) << status;
    EXPECT_EQ(g->app().Stderr(), "");
    ASSERT_TRUE(fs::is_regular_file(home.FileOf(guide)));
    g.reset();
    g.emplace(guide.binary, On(home, {"--restore"}));
    EXPECT_TRUE(LooksAsItWas(*g, was, guide));
    EXPECT_EQ(g->app().Stderr(), "");
  }
  // Only the state file, nothing left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(home.FileOf(guide).parent_path()), fs::directory_iterator()), 1);
}

TEST_P(EveryGuide, WithoutRestoreItOpensAsDesignedAndReadsNothingAtStart) {
  GuideWindow plain(guide.binary);
  const Seen designed = Look(plain);
  {
    GuideWindow g(guide.binary, On(home));
    SetUpRound(g, guide, 0);
    Tap(g, XK_q, ControlMask);
    ASSERT_TRUE(g.app().WaitExit().ok());
  }
  const auto written = fs::last_write_time(home.FileOf(guide));
  GuideWindow again(guide.binary, On(home));
  EXPECT_TRUE(LooksAsItWas(again, designed, guide));
  EXPECT_EQ(again.app().Stderr(), "");
  EXPECT_EQ(fs::last_write_time(home.FileOf(guide)), written) << "written at start";
}

// The options beside --restore win; what they leave unasked is restored.
TEST_P(EveryGuide, OptionsBesideRestoreWin) {
  {
    GuideWindow g(guide.binary, On(home));
    SetUpRound(g, guide, 0);
    Tap(g, XK_w, ControlMask);
    ASSERT_TRUE(g.app().WaitExit().ok());
  }
  GuideWindow g(guide.binary, On(home, {"--restore", "--at", "0,0"}));
  EXPECT_TRUE(g.WaitFor([&] { return g.Origin() == Point{0, 0}; })) << g.Geometry();
  EXPECT_TRUE(g.WaitFor([&] { return desk::HasNetWmState(g.x(), g.window(), "_NET_WM_STATE_ABOVE"); }));
  if (guide.extent) {
    // The extent kept: 214 (or 213) + 10 + 1, as the label says.
    const Rect r = g.Geometry();
    EXPECT_EQ(guide.upright_lines ? r.width : r.height, (guide.upright_lines ? 213 : 214) + 11);
  }
}

struct Bad {
  const char* what;
  std::optional<std::string> bytes;  // none: no file at all
};

std::string Binary() {
  std::string b;
  for (int i = 0; i < 3000; ++i) b += static_cast<char>((i * 131 + 7) % 256);
  return b;
}

TEST_P(EveryGuide, EveryBadStateOpensTheDesignedWindowWithOneLine) {
  GuideWindow plain(guide.binary);
  const Seen designed = Look(plain);
  std::string huge = "[General]\nversion=1\n";
  huge.resize(64 * 1024 + 100, ';');
  const std::string newer = "[General]\nversion=2\nleft=1\ntop=1\non_top=true\n";
  // Out of the X protocol's range, which every guide's place is in.
  const std::string out_of_range =
      "[General]\ncolour=red\ndivisions=3\nextent=300\nleft=1\non_top=true\ntop=-40000\nversion=1\n";
  const std::string truncated = "[General]\ncolour=red\ndivisions=3\nextent=300\nleft=1\non_top=true\ntop=1\nver";
  const Bad kBad[] = {{"missing", std::nullopt},     {"empty", ""},  {"truncated", truncated},
                      {"binary", Binary()},          {"huge", huge}, {"newer", newer},
                      {"out of range", out_of_range}};
  for (const Bad& bad : kBad) {
    SCOPED_TRACE(bad.what);
    std::error_code ignored;
    fs::remove(home.FileOf(guide), ignored);
    if (bad.bytes) home.Put(guide, *bad.bytes);
    GuideWindow g(guide.binary, On(home, {"--restore"}));
    EXPECT_TRUE(LooksAsItWas(g, designed, guide));
    const std::string err = g.app().Stderr();
    EXPECT_EQ(Lines(err), 1) << err;
    EXPECT_NE(err.find("\"" + home.FileOf(guide).string() + "\""), std::string::npos) << err;
  }
}

// The place is kept only where the whole window lies on a monitor there is.
TEST_P(EveryGuide, APlaceOffTheMonitorsOpensAsDesigned) {
  GuideWindow plain(guide.binary);
  const Seen designed = Look(plain);
  const Rect size = guide.place;
  std::ostringstream saved;
  saved << "[General]\n"
        << (guide.chips ? "colour=blue\n" : "") << (guide.extent ? "divisions=0\n" : "")
        << (guide.extent ? (guide.upright_lines ? "extent=213\n" : "extent=214\n") : "");
  const std::string tail = "on_top=false\nversion=1\n";
  struct Place {
    int left, top;
    bool kept;
  };
  const Place kPlaces[] = {
      {1920 + 100, 200, false},                       // on a monitor to the right that went away
      {1920 - size.width + 1, 0, false},              // one column over the edge
      {-1, 500, false},                               // one column off the left
      {0, 1080 - size.height + 1, false},             // one row off the bottom
      {1920 - size.width, 1080 - size.height, true},  // in the far corner exactly
      {0, 0, true},
  };
  for (const Place& p : kPlaces) {
    SCOPED_TRACE(::testing::Message() << p.left << "," << p.top);
    home.Put(guide, saved.str() + "left=" + std::to_string(p.left) + "\n" + tail.substr(0, 13) +
                        "top=" + std::to_string(p.top) + "\n" + tail.substr(13));
    GuideWindow g(guide.binary, On(home, {"--restore"}));
    EXPECT_EQ(g.app().Stderr(), "");
    if (p.kept)
      EXPECT_TRUE(g.WaitFor([&] { return g.Origin() == Point{p.left, p.top}; })) << g.Geometry();
    else
      EXPECT_TRUE(LooksAsItWas(g, designed, guide));
  }
}

// Root writes into read-only folders: the test makes the folder a read-only
// mount, or a full one, in a mount namespace of the guide's own.
std::vector<std::string> InNamespace(const std::string& mount, const Guide& guide) {
  return {"-m", "sh", "-c", mount + " && exec \"$0\" \"$@\"", guide.binary};
}

TEST_P(EveryGuide, AFolderThatCannotBeWrittenEndsWithStatusZeroAndOneLine) {
  const fs::path folder = home.root() / "screenguides";
  fs::create_directories(folder);
  home.Put(guide, "kept\n");
  struct Unwritable {
    const char* what;
    std::string mount;  // run before the guide, in its own namespace; empty where none is needed
  };
  std::vector<Unwritable> ways{{"a file where the folder should be", ""}};
  // A root whose / is no mount point of its own (a chroot) cannot make a
  // private mount namespace.
  const bool can_mount = geteuid() == 0 && std::system("unshare -m true 2>/dev/null") == 0;
  if (!can_mount) std::printf("the read-only and full folders are left out: no private mount namespace here\n");
  if (can_mount) {
    const std::string f = "'" + folder.string() + "'";
    ways.push_back(
        {"a read-only folder", "mount --bind " + f + " " + f + " && mount -o remount,bind,ro " + f + " " + f});
    ways.push_back({"a full disk", "mount -t tmpfs -o size=4k none " + f + " && (cat /dev/zero > " + f +
                                       "/filler 2>/dev/null; true)"});
  }
  for (const Unwritable& way : ways) {
    SCOPED_TRACE(way.what);
    std::optional<GuideWindow> g;
    if (way.mount.empty()) {
      fs::remove_all(folder);
      std::ofstream(folder) << "not a folder";
      g.emplace(guide.binary, On(home));
    } else {
      fs::remove_all(folder);
      fs::create_directories(folder);
      home.Put(guide, "kept\n");
      Desktop d = On(home, InNamespace(way.mount, guide));
      g.emplace("/usr/bin/unshare", d);
    }
    Tap(*g, XK_q, ControlMask);
    const desk::ExitStatus status = g->app().WaitExit();
    EXPECT_TRUE(status.ok()) << status;
    const std::string err = g->app().Stderr();
    EXPECT_EQ(Lines(err), 1) << err;
    EXPECT_NE(err.find("could not be saved to \"" + home.FileOf(guide).string() + "\""), std::string::npos) << err;
  }
}

// What Ctrl+C copies, as the guide measures it where it stands: the extent
// guides the extent they were grown to (the column guide's window is a pixel
// wider than its smallest extent).
std::string Measure(const Guide& guide, Rect r, int grown) {
  if (guide.extent) return std::to_string((guide.upright_lines ? 213 : 214) + grown);
  if (!guide.sideways) return std::to_string(r.y);
  return std::to_string(r.x + 363) + "," + std::to_string(r.y + 260);
}

TEST_P(EveryGuide, CtrlCCopiesTheMeasureToTheClipboardAndThePrimarySelection) {
  GuideWindow g(guide.binary, On(home));
  desk::MovePointer(g.x(), kPointerAside);
  if (guide.drop_down_focused) Tap(g, XK_Escape);
  for (int round = 0; round < 2; ++round) {
    Tap(g, XK_c, ControlMask);
    const std::string expected = Measure(guide, g.Geometry(), 20 * round);
    std::optional<std::string> clipboard, primary;
    EXPECT_TRUE(g.WaitFor([&] {
      clipboard = desk::ReadSelection(g.x(), "CLIPBOARD", desk::Duration(500));
      primary = desk::ReadSelection(g.x(), "PRIMARY", desk::Duration(500));
      return clipboard == expected && primary == expected;
    })) << "clipboard "
        << clipboard.value_or("(none)") << ", primary " << primary.value_or("(none)") << ", not " << expected;
    // Moved (and grown), it copies the new measure.
    const Point was = g.Origin();
    Tap(g, XK_Down, ShiftMask, 3);
    ASSERT_TRUE(g.WaitFor([&] { return g.Origin() == Point{was.x, was.y + 30}; })) << g.Geometry() << " from " << was;
    if (guide.extent) Tap(g, XK_Next, ShiftMask, 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Guides, EveryGuide, ::testing::Values(&kRowGuide, &kColumnGuide, &kLineGuide, &kCentreGrid),
                         NameOf);

}  // namespace
}  // namespace guides
