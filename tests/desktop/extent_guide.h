#pragma once
// The row and the column guide on the screen: where each one's controls lie,
// and pressing and reading them as a user would. The tests that both guides
// pass alike are parameterised over these places (extent_guide_test.cpp);
// each guide's own test files instantiate them. Include <gtest/gtest.h> first.
#include <string>
#include <vector>

#include "guide_window.h"

namespace guides {

using Lines = std::vector<int>;  // where lines stand across the guide, from its near edge

// A tool button: where it lies on the window, its picture, and where a nudge
// puts the pointer (from the window's top-left corner).
struct ToolButton {
  const char* name;
  Rect at;
  art::Picture (*picture)();
  Point pointer;
};

struct ExtentGuidePlaces {
  const char* name;  // the program's, which also titles its error box
  const char* binary;
  Rect place;                                    // where it opens on a 1920 x 1080 screen
  bool (*in_shape_at_start)(int wx, int wy);     // the layout's union
  bool upright_lines;                            // the column guide's: its lines are read along a row
  int read_at;                                   // the column (or row) the lines are read along
  int min_extent;                                // the scroll bar's Min
  Lines at_start, four_at_start, nine_at_start;  // the lines, undivided, in 4 and in 9 at the start extent
  Rect strip;                                    // the strip at start
  art::Picture (*stripe)();                      // the picture it shows from its top-left corner
  std::vector<Rect> over_strip;                  // the controls lying over it
  Point uncovered;                               // a point of the strip no control covers
  Point grow, shrink;                            // on the scroll bar's arrows
  Rect scroll_bar;                               // where the thin scroll bar lies
  Point drop_down_arrow, drop_down_field;
  Rect red_chip, blue_chip;
  Point panel_face;             // on the toolbar panel's face
  Rect label;                   // the extent label's place, 20 x 14 from its top-left corner
  Point see_through;            // inside the window but outside its shape, 30 pixels clear of any line
  std::vector<Point> on_lines;  // points on guide lines
  ToolButton left, right, up, down, on_top, close;  // in stored order: a later one lies above
};

class ExtentGuideScreen {
 public:
  explicit ExtentGuideScreen(const ExtentGuidePlaces& places) : places(places), g(places.binary) {}
  ExtentGuideScreen(const ExtentGuidePlaces& places, const Desktop& desktop)
      : places(places), g(places.binary, desktop) {}

  // The window's extent: its height (row guide) or width (column guide).
  int WindowExtent();
  // Where the lines of `colour` stand now, read along the guide.
  Lines LinesNow(Rgb colour = kBlue);
  // The lines come to stand at `lines` (the program may take a moment).
  ::testing::AssertionResult LinesAt(const Lines& lines, Rgb colour = kBlue);

  void Grow(int clicks);
  void Shrink(int clicks);
  // The drop-down's list, opened with its arrow, the item picked by the mouse.
  void Choose(int n);
  void ClickIntoField() { g.Click(places.drop_down_field.x, places.drop_down_field.y); }
  void SelectAllAndType(const std::string& text);
  void Click(const ToolButton& b, Point within) { g.Click(b.at.x + within.x, b.at.y + within.y); }
  void Click(Point at) { g.Click(at.x, at.y); }

  // The error box: a window of the program titled with its name.
  Window ErrorBox();
  bool WaitForErrorBox() {
    return g.WaitFor([&] { return ErrorBox() != 0; });
  }
  // Closed with Enter; the guide is the active window again after it.
  void CloseErrorBox();

  // Where the button differs from its first image placed by the drawing
  // rule, silver drawn in `face`, where no later button covers it; empty
  // when it shows just that.
  std::string PictureFaults(const desk::Image& shot, const ToolButton& b, Rgb face);
  // Every tool button comes to show its first image without focus marks.
  ::testing::AssertionResult PicturesShown(Rgb face);
  // What the strip shows at a point of the window.
  Rgb StripAt(int wx, int wy) const;
  // The strip shows on both long sides of the thin scroll bar.
  ::testing::AssertionResult ScrollBarIsThin(const desk::Image& shot);

  const ExtentGuidePlaces& places;
  GuideWindow g;

 private:
  const art::Picture stripe_ = places.stripe();
};

}  // namespace guides

namespace guides {

// A test that the row and the column guide pass alike, each at its places.
class ExtentGuideTest : public ::testing::TestWithParam<const ExtentGuidePlaces*> {
 protected:
  ExtentGuideScreen s{*GetParam()};
  const ExtentGuidePlaces& places = s.places;
  GuideWindow& g = s.g;
};

// Names each instance after its guide, and prints it so.
std::string GuideName(const ::testing::TestParamInfo<const ExtentGuidePlaces*>& info);
inline void PrintTo(const ExtentGuidePlaces* places, std::ostream* os) { *os << places->name; }

}  // namespace guides

namespace guides {

// Each guide's places, defined beside its window tests.
extern const ExtentGuidePlaces kRowGuide;
extern const ExtentGuidePlaces kColumnGuide;

}  // namespace guides
