// The options a guide starts with, each against what its mouse counterpart
// does: one guide started with the option, another started plain and worked
// with the mouse to the same state; the two must look, lie and be cut alike.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "guide_window.h"

namespace guides {
namespace {

struct Guide {
  const char* name;
  const char* binary;
  Rect place;                    // where it opens by itself on a 1920 x 1080 screen
  Rect on_top;                   // the stay-on-top button
  std::optional<Rect> red_chip;  // none where the colours are fixed
  // The extent guides'.
  const char* extent = nullptr;  // the option that sets it
  bool upright_lines = false;    // the column guide's extent is its width
  int min_extent = 0, max_extent = 0;
  Point grow;   // on the scroll bar's growing arrow
  Point thumb;  // on its thumb at the start
  const char* division = nullptr;
  // The whole drop-down, its arrow at the right. Where the mouse clicks a
  // button or the scroll bar, it takes the focus from the column guide's
  // drop-down (its focus at start), which an option leaves where it is: the
  // comparisons after such clicks leave the drop-down out.
  Rect drop_down;
};

const Guide kRowGuide{"rowguide",
                      ROWGUIDE_BINARY,
                      {704, 433, 512, 214},
                      {19, 129, 15, 13},
                      Rect{28, 164, 9, 9},
                      "height",
                      false,
                      214,
                      768,
                      {7, 205},
                      {7, 62},
                      "rows",
                      {1, 12, 39, 22}};
const Guide kColumnGuide{"colguide",
                         COLGUIDE_BINARY,
                         {853, 279, 214, 521},
                         {111, 488, 12, 13},
                         Rect{148, 485, 9, 9},
                         "width",
                         true,
                         213,
                         1024,
                         {191, 512},
                         {30, 512},
                         "columns",
                         {160, 483, 39, 22}};
const Guide kLineGuide{"lineguide", LINEGUIDE_BINARY, {626, 505, 667, 69}, {21, 17, 15, 13}, Rect{22, 4, 9, 9}};
const Guide kCentreGrid{"centregrid", CENTREGRID_BINARY, {40, 10, 727, 521}, {384, 504, 12, 13}, std::nullopt};

void PrintTo(const Guide* g, std::ostream* os) { *os << g->name; }
std::string NameOf(const ::testing::TestParamInfo<const Guide*>& info) { return info.param->name; }

Point Centre(Rect r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

::testing::AssertionResult SameShape(GuideWindow& a, GuideWindow& b) {
  const desk::ShapeMask sa = a.Shape(), sb = b.Shape();
  if (sa.width() != sb.width() || sa.height() != sb.height())
    return ::testing::AssertionFailure() << "shapes of different sizes";
  for (int y = 0; y < sa.height(); ++y)
    for (int x = 0; x < sa.width(); ++x)
      if (sa.Contains(x, y) != sb.Contains(x, y))
        return ::testing::AssertionFailure() << "the shapes differ at " << Point{x, y};
  return ::testing::AssertionSuccess();
}

// The two windows come to look alike (the program may take a moment), with
// the pointer off both, so that nothing shows it hovering.
// Under mutter the see-through parts show its background, shaded by the
// place on the screen, so only the window's own pixels are compared there.
::testing::AssertionResult LookAlike(GuideWindow& asked, GuideWindow& worked, Rect ignored = {}) {
  for (GuideWindow* g : {&asked, &worked}) desk::MovePointer(g->x(), 1919, 1079);
  const bool own_pixels_only = asked.x().nested();
  const desk::ShapeMask shape = asked.Shape();
  auto shot = [&](GuideWindow& g) {
    desk::Image image = g.SettledShot();
    if (own_pixels_only)
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
          if (!shape.Contains(x, y)) image.set_pixel(x, y, Rgb{0, 0, 0});
    return image;
  };
  ::testing::AssertionResult same = ::testing::AssertionFailure();
  asked.WaitFor([&] { return bool(same = SamePixels(shot(asked), shot(worked), ignored)); });
  return same;
}

GuideWindow StartedWith(const Guide& guide, std::vector<std::string> arguments) {
  return GuideWindow(guide.binary, Desktop{.arguments = std::move(arguments)});
}

bool InAboveBand(GuideWindow& g) { return desk::HasNetWmState(g.x(), g.window(), "_NET_WM_STATE_ABOVE"); }

// The drop-down's list, opened with its arrow, the item picked by the mouse.
void Choose(GuideWindow& g, const Guide& guide, int n) {
  ChooseFromList(g, {guide.drop_down.x + guide.drop_down.width - 5, guide.drop_down.y + guide.drop_down.height / 2}, n);
}

class EveryGuide : public ::testing::TestWithParam<const Guide*> {
 protected:
  const Guide& guide = *GetParam();
};
class GuideWithChips : public EveryGuide {};
class ExtentGuide : public EveryGuide {};

TEST_P(EveryGuide, AtOpensTheWindowThereInsteadOfItsOwnPlace) {
  GuideWindow plain(guide.binary);
  ASSERT_EQ(plain.Geometry(), guide.place);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--at", "100,50"}, {"--at=1000,500"}, {"--at", "0,0"}}) {
    SCOPED_TRACE(arguments.back());
    GuideWindow asked = StartedWith(guide, arguments);
    const std::string at = arguments.back().substr(arguments.back().find_first_of("0123456789"));
    const Point expected{std::stoi(at), std::stoi(at.substr(at.find(',') + 1))};
    EXPECT_EQ(asked.Geometry(), (Rect{expected.x, expected.y, guide.place.width, guide.place.height}));
    EXPECT_TRUE(SameShape(asked, plain));
    EXPECT_TRUE(LookAlike(asked, plain));
  }
}

TEST_P(EveryGuide, OnTopStartsAboveOthersAsAPressOfTheButtonAndTheButtonLetsGo) {
  GuideWindow plain(guide.binary);
  plain.Click(Centre(guide.on_top).x, Centre(guide.on_top).y);
  ASSERT_TRUE(plain.WaitFor([&] { return InAboveBand(plain); }));

  GuideWindow asked = StartedWith(guide, {"--on-top"});
  EXPECT_TRUE(asked.WaitFor([&] { return InAboveBand(asked); }));
  EXPECT_EQ(asked.Geometry(), guide.place);
  EXPECT_TRUE(SameShape(asked, plain));
  EXPECT_TRUE(LookAlike(asked, plain, guide.drop_down));
  const Rect place = asked.Geometry();
  const Window other = desk::CreatePlainWindow(asked.x(), {place.x + 5, place.y + 5, 60, 60}, {0, 160, 0}, "other");
  EXPECT_TRUE(asked.RaiseOver(other, true));

  // The window knows it is on top: one press of the button lets go.
  asked.Click(Centre(guide.on_top).x, Centre(guide.on_top).y);
  EXPECT_TRUE(asked.WaitFor([&] { return !InAboveBand(asked); }));
  EXPECT_TRUE(asked.RaiseOver(other, false));
  EXPECT_EQ(asked.Geometry(), place);
}

TEST_P(GuideWithChips, ColourPaintsTheLinesAsAClickOnItsChip) {
  GuideWindow plain(guide.binary);
  for (const char* colour : {"--colour=blue", "--color", "--colour"}) {
    SCOPED_TRACE(colour);
    std::vector<std::string> arguments{colour};
    if (std::string(colour) != "--colour=blue") arguments.push_back("red");
    if (std::string(colour) == "--colour") plain.Click(Centre(*guide.red_chip).x, Centre(*guide.red_chip).y);
    GuideWindow asked = StartedWith(guide, arguments);
    EXPECT_TRUE(LookAlike(asked, plain));
    EXPECT_TRUE(SameShape(asked, plain));
    EXPECT_EQ(asked.Geometry(), guide.place);
    if (std::string(colour) == "--colour=blue") {
      plain.Click(Centre(*guide.red_chip).x, Centre(*guide.red_chip).y);  // from here on the plain guide is red
      // Under mutter the host shows the change a frame or more later.
      ASSERT_TRUE(plain.WaitFor([&] { return !SamePixels(asked.SettledShot(), plain.SettledShot()); }))
          << "the chip changed nothing";
    }
  }
}

TEST_P(ExtentGuide, ExtentMovesTheScrollBarThere) {
  GuideWindow plain(guide.binary);
  for (int i = 0; i < 5; ++i) plain.Click(guide.grow.x, guide.grow.y);
  GuideWindow asked = StartedWith(guide, {std::string("--") + guide.extent, std::to_string(guide.min_extent + 5)});
  EXPECT_TRUE(LookAlike(asked, plain, guide.drop_down));
  EXPECT_TRUE(SameShape(asked, plain));
  EXPECT_TRUE(asked.WaitFor([&] { return asked.Geometry() == plain.Geometry(); })) << asked.Geometry();
  const Rect grown = asked.Geometry();
  EXPECT_EQ(guide.upright_lines ? grown.width : grown.height, guide.min_extent + 5);

  // Its far end, where a drag of the thumb far past it ends.
  GuideWindow dragged(guide.binary);
  const Point past =
      guide.upright_lines ? Point{guide.thumb.x + 600, guide.thumb.y} : Point{guide.thumb.x, guide.thumb.y + 600};
  desk::Drag(dragged.x(), dragged.At(guide.thumb), dragged.At(past), 40);
  const auto extent = [&](GuideWindow& g) {
    const Rect r = g.Geometry();
    return guide.upright_lines ? r.width : r.height;
  };
  ASSERT_TRUE(dragged.WaitFor([&] { return extent(dragged) == guide.max_extent; })) << dragged.Geometry();
  GuideWindow longest = StartedWith(guide, {std::string("--") + guide.extent + "=" + std::to_string(guide.max_extent)});
  EXPECT_TRUE(longest.WaitFor([&] { return longest.Geometry() == dragged.Geometry(); }))
      << longest.Geometry() << " against " << dragged.Geometry();
  EXPECT_TRUE(LookAlike(longest, dragged, guide.drop_down));
  EXPECT_TRUE(SameShape(longest, dragged));
}

TEST_P(ExtentGuide, DivisionIsAPickFromTheList) {
  GuideWindow plain(guide.binary);
  Choose(plain, guide, 4);
  GuideWindow asked = StartedWith(guide, {std::string("--") + guide.division + "=4"});
  // The mouse leaves the drop-down with the focus, which draws the text
  // cursor in the field; the option leaves the focus where the start put it.
  EXPECT_TRUE(LookAlike(asked, plain, guide.drop_down));
  EXPECT_TRUE(SameShape(asked, plain));
  // The field shows the item's text: the same dark pixels, less the cursor.
  const desk::Image field_asked = desk::Screenshot(
      asked.x(), {asked.At(guide.drop_down.x, 0).x, asked.At(0, guide.drop_down.y).y, 20, guide.drop_down.height});
  GuideWindow untouched(guide.binary);
  const desk::Image field_untouched = desk::Screenshot(
      untouched.x(),
      {untouched.At(guide.drop_down.x, 0).x, untouched.At(0, guide.drop_down.y).y, 20, guide.drop_down.height});
  EXPECT_FALSE(SamePixels(field_asked, field_untouched)) << "the field still shows its start text";
}

TEST_P(ExtentGuide, AllOptionsTogetherAreTheMouseWorkInTurn) {
  GuideWindow plain(guide.binary);
  for (int i = 0; i < 3; ++i) plain.Click(guide.grow.x, guide.grow.y);
  Choose(plain, guide, 9);
  plain.Click(Centre(*guide.red_chip).x, Centre(*guide.red_chip).y);
  plain.Click(Centre(guide.on_top).x, Centre(guide.on_top).y);
  ASSERT_TRUE(plain.WaitFor([&] { return InAboveBand(plain); }));

  GuideWindow asked = StartedWith(
      guide, {"--on-top", "--colour", "red", std::string("--") + guide.division, "9",
              std::string("--") + guide.extent + "=" + std::to_string(guide.min_extent + 3), "--at", "300,200"});
  EXPECT_TRUE(asked.WaitFor([&] { return InAboveBand(asked); }));
  EXPECT_EQ(asked.Origin(), (Point{300, 200}));
  EXPECT_TRUE(LookAlike(asked, plain, guide.drop_down));
  EXPECT_TRUE(SameShape(asked, plain));
}

INSTANTIATE_TEST_SUITE_P(Options, EveryGuide, ::testing::Values(&kRowGuide, &kColumnGuide, &kLineGuide, &kCentreGrid),
                         NameOf);
INSTANTIATE_TEST_SUITE_P(Options, GuideWithChips, ::testing::Values(&kRowGuide, &kColumnGuide, &kLineGuide), NameOf);
INSTANTIATE_TEST_SUITE_P(Options, ExtentGuide, ::testing::Values(&kRowGuide, &kColumnGuide), NameOf);

}  // namespace
}  // namespace guides
