/*
 * Drives a guide window with clicks and keys and judges the result from screenshots, for guides
 * whose lines stand upright and guides whose lines lie flat. The coordinates come from `places`,
 * whose `upright_lines` flag picks the axis to measure along. Checks that depend on repainting
 * take a fresh shot inside `WaitFor` until it matches, and report what the last shot showed. The
 * scroll bar check instead judges the one shot it is handed, so the caller must take that once the
 * window has settled.
 */
#include <gtest/gtest.h>

#include "extent_guide.h"

#include <X11/keysym.h>

#include <sstream>

namespace guides {

int ExtentGuideScreen::WindowExtent() {
  const Rect r = g.Geometry();
  return places.upright_lines ? r.width : r.height;
}

// Scans a single row or column at `read_at`, so that position must cross the lines clear of
// controls that share their colour. Positions come back in ascending order for upright lines.
Lines ExtentGuideScreen::LinesNow(Rgb colour) {
  const desk::Image shot = g.Shot();
  Lines at;
  if (places.upright_lines) {
    for (int x = 0; x < shot.width(); ++x)
      if (shot.pixel(x, places.read_at) == colour) at.push_back(x);
  } else {
    at = RowsOfColour(shot, places.read_at, colour);
  }
  return at;
}

::testing::AssertionResult ExtentGuideScreen::LinesAt(const Lines& lines, Rgb colour) {
  Lines seen;
  // The assignment keeps the latest reading, so a timeout can list the lines that were really
  // there.
  if (g.WaitFor([&] { return (seen = LinesNow(colour)) == lines; })) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure() << "lines at";
  for (int at : seen) failure << " " << at;
  return failure;
}

void ExtentGuideScreen::Grow(int clicks) {
  for (int i = 0; i < clicks; ++i) Click(places.grow);
}

void ExtentGuideScreen::Shrink(int clicks) {
  for (int i = 0; i < clicks; ++i) Click(places.shrink);
}

void ExtentGuideScreen::Choose(int n) { ChooseFromList(g, places.drop_down_arrow, n); }

void ExtentGuideScreen::SelectAllAndType(const std::string& text) {
  ClickIntoField();
  // Selecting everything first makes the typed text replace the old value instead of joining it.
  desk::KeyTap(g.x(), XK_a, ControlMask);
  desk::TypeText(g.x(), text);
}

Window ExtentGuideScreen::ErrorBox() {
  for (Window w : g.app().Windows())
    if (w != g.window() && desk::WindowTitle(g.x(), w) == places.name) return w;
  return 0;
}

void ExtentGuideScreen::CloseErrorBox() {
  // Looked up before the key press, because once the box has gone its id can't be found by title.
  const Window box = ErrorBox();
  desk::KeyTap(g.x(), XK_Return);
  ASSERT_TRUE(g.WaitFor([&] { return !desk::WindowViewable(g.x(), box); }));
  // Keys sent before the guide is active again could go elsewhere.
  ASSERT_TRUE(g.WaitFor([&] { return desk::ActiveWindow(g.x()) == g.window(); }));
}

std::string ExtentGuideScreen::PictureFaults(const desk::Image& shot, const ToolButton& b, Rgb face) {
  const ToolButton* buttons[] = {&places.left, &places.right, &places.up, &places.down, &places.on_top, &places.close};
  // The list above runs from bottom to top: a button hides the ones before it. `b` must be a
  // member of `places` itself, since it is found by address; a copy would never count as covered.
  auto covered = [&](int x, int y) {
    bool later = false;
    for (const ToolButton* other : buttons) {
      if (later && other->at.Contains(x, y)) return true;
      later = later || other == &b;
    }
    return false;
  };
  // Image pixel (x, y) lands on button pixel (x + dx, y - 1); a button 12
  // wide shows the image's columns 1 to 12.
  const int dx = b.at.width < 15 ? -1 : 0;
  const art::Picture p = b.picture();
  std::ostringstream faults;
  long wrong = 0;
  for (int y = 0; y < b.at.height; ++y)
    for (int x = 0; x < b.at.width; ++x) {
      if (covered(b.at.x + x, b.at.y + y)) continue;
      const art::Rgb c = p.at(x - dx, y + 1);
      // Silver in the picture stands for the button's face, which varies with `face`.
      const Rgb expected = c == art::kSilver ? face : ToRgb(c);
      const Rgb seen = shot.pixel(b.at.x + x, b.at.y + y);
      // Counts each wrong pixel but describes just the first three, to keep the message short.
      if (seen != expected && ++wrong < 4) faults << " " << x << "," << y << ": " << seen << " not " << expected << ";";
    }
  if (wrong == 0) return "";
  return std::string(b.name) + ": " + std::to_string(wrong) + " pixels wrong:" + faults.str();
}

::testing::AssertionResult ExtentGuideScreen::PicturesShown(Rgb face) {
  const ToolButton* buttons[] = {&places.left, &places.right, &places.up, &places.down, &places.on_top, &places.close};
  std::string faults;
  if (g.WaitFor([&] {
        const desk::Image shot = g.Shot();
        // Drops the faults of the previous attempt, or a late repaint could never pass.
        faults.clear();
        for (const ToolButton* b : buttons) faults += PictureFaults(shot, *b, face);
        return faults.empty();
      }))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << faults;
}

Rgb ExtentGuideScreen::StripAt(int wx, int wy) const {
  return ToRgb(stripe_.at(wx - places.strip.x, wy - places.strip.y));
}

::testing::AssertionResult ExtentGuideScreen::ScrollBarIsThin(const desk::Image& shot) {
  const Rect r = places.scroll_bar;
  auto strip_at = [&](int x, int y) { return shot.pixel(x, y) == StripAt(x, y); };
  long bar = 0;
  if (places.upright_lines) {
    for (int x = r.x; x < r.x + r.width; ++x) {
      if (!strip_at(x, r.y - 1) || !strip_at(x, r.y + r.height))
        return ::testing::AssertionFailure() << "no strip beside the scroll bar at column " << x;
      for (int y = r.y; y < r.y + r.height; ++y) bar += !strip_at(x, y);
    }
  } else {
    for (int y = r.y; y < r.y + r.height; ++y) {
      if (!strip_at(r.x - 1, y) || !strip_at(r.x + r.width, y))
        return ::testing::AssertionFailure() << "no strip beside the scroll bar at row " << y;
      for (int x = r.x; x < r.x + r.width; ++x) bar += !strip_at(x, y);
    }
  }
  // A tenth may match the strip by chance of colour: a 9 by 136 bar needs 1101 of its 1224 pixels
  // to differ.
  if (bar < r.width * r.height * 9 / 10)
    return ::testing::AssertionFailure() << "only " << bar << " pixels of the scroll bar show";
  return ::testing::AssertionSuccess();
}

}  // namespace guides

namespace guides {

// GoogleTest builds the test's name from this, so it must be unique and hold only letters, digits
// and underscores.
std::string GuideName(const ::testing::TestParamInfo<const ExtentGuidePlaces*>& info) { return info.param->name; }

}  // namespace guides
