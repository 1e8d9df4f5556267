#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>

#include "sway_session.h"

// The guides under sway, a tiling compositor: in its default configuration it
// tiles a window (a tile's size, a title bar and a border) unless the window's
// size hints fix its size. Each guide must float there at its own size.
namespace guides {
namespace {

struct Guide {
  const char* name;
  const char* binary;
};

const Guide kGuides[] = {
    {"rowguide", ROWGUIDE_BINARY},
    {"colguide", COLGUIDE_BINARY},
    {"lineguide", LINEGUIDE_BINARY},
    {"centregrid", CENTREGRID_BINARY},
};

void PrintTo(const Guide& guide, std::ostream* out) { *out << guide.name; }

desk::Rect RectOf(const QJsonObject& node, const char* key = "rect") {
  const QJsonObject r = node.value(key).toObject();
  return {r.value("x").toInt(), r.value("y").toInt(), r.value("width").toInt(), r.value("height").toInt()};
}

struct Size {
  int width = 0, height = 0;
  friend bool operator==(const Size&, const Size&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Size& s) { return os << s.width << " x " << s.height; }
};
Size SizeOf(const desk::Rect& r) { return {r.width, r.height}; }

class SwayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    try {
      sway_ = std::make_unique<SwaySession>();
    } catch (const SwayUnavailable& e) {
      GTEST_SKIP() << "sway cannot run here: " << e.what();
    }
  }

  // What sway showed, for a person to look at when the test failed.
  void TearDown() override {
    if (!sway_ || !HasFailure()) return;
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '.');
    desk::Screenshot(sway_->host()).SavePng(std::string(DESK_FAILURE_SHOT_DIR) + "/sway." + name + ".png");
  }

  // The guide's own size: what it opens at where nothing resizes it, on the
  // host's screen with no window manager.
  Size OwnSize(const char* binary) {
    desk::App app(sway_->host(), binary);
    const Window w = app.WaitForWindow();
    if (w == None) ADD_FAILURE() << app.Describe();
    const auto g = desk::RootGeometry(sway_->host(), w);
    return g ? SizeOf(*g) : Size{};
  }

  // Waits until sway holds the window in a container that meets `done`, and
  // returns the container as it was last seen.
  std::optional<SwayNode> WaitForNode(
      Window w, const std::function<bool(const SwayNode&)>& done, const std::function<void()>& between = [] {}) {
    std::optional<SwayNode> node;
    // As long as a window may take to show: on a busy machine sway took a
    // plain window into its tree later than 5 s once.
    desk::WaitUntil(
        [&] {
          if ((node = sway_->NodeOf(w)) && done(*node)) return true;
          between();
          return false;
        },
        desk::kStartTimeout, desk::Duration(50));
    return node;
  }

  // Where sway's output lies on the host's screen: its one window there.
  desk::Point OutputOrigin() {
    const std::vector<Window> tops = desk::ClientList(sway_->host());
    if (tops.size() != 1) ADD_FAILURE() << tops.size() << " windows on the host, not sway's output alone";
    if (tops.empty()) return {};
    const auto g = desk::RootGeometry(sway_->host(), tops.front());
    return g ? desk::Point{g->x, g->y} : desk::Point{};
  }

  std::unique_ptr<SwaySession> sway_;
};

bool Floats(const SwayNode& n) { return n.floating && n.node.value("type").toString() == "floating_con"; }
bool Frameless(const SwayNode& n) {
  const QString border = n.node.value("border").toString();
  return (border == "csd" || border == "none") && RectOf(n.node, "deco_rect").height == 0;
}

class SwayGuide : public SwayTest, public ::testing::WithParamInterface<Guide> {};

// Floating, at the size it opens at where nothing resizes it, with no title
// bar and no border of sway's.
TEST_P(SwayGuide, FloatsAtItsOwnSizeWithoutATitleOrBorder) {
  const Size own = OwnSize(GetParam().binary);
  ASSERT_GT(own.width, 0);
  desk::App app = sway_->Launch(GetParam().binary);
  const Window w = sway_->WaitForWindow(app.pid());
  ASSERT_NE(w, 0u) << app.Describe() << "\n" << sway_->Log();
  const auto node =
      WaitForNode(w, [&](const SwayNode& n) { return Floats(n) && SizeOf(RectOf(n.node)) == own && Frameless(n); });
  ASSERT_TRUE(node.has_value()) << "sway holds no container of the window\n" << sway_->Log();
  EXPECT_TRUE(Floats(*node)) << node->Describe();
  EXPECT_EQ(SizeOf(RectOf(node->node)), own) << node->Describe();
  EXPECT_TRUE(Frameless(*node)) << node->Describe();
  const auto on_xwayland = sway_->Geometry(w);
  ASSERT_TRUE(on_xwayland.has_value());
  EXPECT_EQ(SizeOf(*on_xwayland), own) << "the X window itself, on XWayland";
}

INSTANTIATE_TEST_SUITE_P(Sway, SwayGuide, ::testing::ValuesIn(kGuides),
                         [](const ::testing::TestParamInfo<Guide>& info) { return std::string(info.param.name); });

// One Page Down pressed through sway's seat grows the row guide one row, and
// sway keeps it floating at the new size.
TEST_F(SwayTest, AnExtentStepLeavesTheRowGuideFloatingOneRowTaller) {
  const Size own = OwnSize(ROWGUIDE_BINARY);
  desk::App app = sway_->Launch(ROWGUIDE_BINARY);
  const Window w = sway_->WaitForWindow(app.pid());
  ASSERT_NE(w, 0u) << app.Describe() << "\n" << sway_->Log();
  auto node = WaitForNode(w, [&](const SwayNode& n) { return Floats(n) && SizeOf(RectOf(n.node)) == own; });
  ASSERT_TRUE(node && Floats(*node)) << (node ? node->Describe() : "no container");

  // Over the guide's strip, which sway focuses with the pointer as well as at its start.
  const desk::Rect at = RectOf(node->node);
  const desk::Point output = OutputOrigin();
  desk::MovePointer(sway_->host(), output.x + at.x + 20, output.y + at.y + 190);
  const auto focused = WaitForNode(w, [](const SwayNode& n) { return n.node.value("focused").toBool(); });
  ASSERT_TRUE(focused && focused->node.value("focused").toBool()) << "sway gives the guide its keys";
  desk::KeyTap(sway_->host(), XK_Next);

  const Size taller{own.width, own.height + 1};
  node = WaitForNode(w, [&](const SwayNode& n) { return SizeOf(RectOf(n.node)) == taller; });
  ASSERT_TRUE(node.has_value());
  EXPECT_EQ(SizeOf(RectOf(node->node)), taller) << node->Describe();
  EXPECT_TRUE(Floats(*node)) << node->Describe();
  EXPECT_TRUE(Frameless(*node)) << node->Describe();
  EXPECT_TRUE(desk::WaitUntil([&] { return sway_->Geometry(w) && SizeOf(*sway_->Geometry(w)) == taller; }))
      << "on XWayland: " << sway_->Geometry(w).value_or(desk::Rect{});
}

// The contrast: a plain X window with no size hints, of the row guide's size,
// is tiled by the same sway (a tile's size, and sway's title bar).
TEST_F(SwayTest, APlainWindowWithoutSizeHintsIsTiled) {
  Display* d = sway_->xwayland();
  // The window is drawn again while it waits, as a program draws its own. On
  // sway 1.10 a window at times never came into sway's tree all the same
  // (one in a few CI runs on Debian 13, under load): one sway has not taken
  // within 10 s is given up for a new one, three at most.
  Window w = None;
  const auto redraw = [&] {
    XClearArea(d, w, 0, 0, 0, 0, True);
    XSync(d, False);
  };
  bool taken = false;
  for (int tries = 0; tries < 3 && !taken; ++tries) {
    if (w != None) XDestroyWindow(d, w);
    w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 512, 214, 0, 0, 0xffff00);
    XStoreName(d, w, "plain window");
    XMapWindow(d, w);
    XSync(d, False);
    taken = desk::WaitUntil(
        [&] {
          if (sway_->NodeOf(w)) return true;
          redraw();
          return false;
        },
        desk::Duration(10000), desk::Duration(50));
  }
  // sway shows a tiled window's title a moment after it gives it its tile.
  const auto node = WaitForNode(
      w,
      [&](const SwayNode& n) {
        return n.floating || (RectOf(n.node).width > 0 && RectOf(n.node, "deco_rect").height > 0);
      },
      redraw);
  ASSERT_TRUE(node.has_value()) << sway_->Log();
  EXPECT_FALSE(node->floating) << node->Describe();
  EXPECT_EQ(node->node.value("type").toString().toStdString(), "con") << node->Describe();
  EXPECT_NE(SizeOf(RectOf(node->node)), (Size{512, 214})) << node->Describe();
  EXPECT_GT(RectOf(node->node, "deco_rect").height, 0) << "a title bar: " << node->Describe();
  XDestroyWindow(d, w);
  XSync(d, False);
}

}  // namespace
}  // namespace guides
