#include "art/buttons.h"

#include <span>

namespace art {
namespace {

struct Point {
  int x, y;
};

// A horizontal run of pixels x0..x1 (inclusive) in row y.
struct Run {
  int y, x0, x1;
  Rgb colour;
};

// The pictures' runs stay as laid out: one row of pixels a line.
// clang-format off
// Triangle pointing left with its tip at (4,7) and its base on column 9.
constexpr Run kLeftArrow[] = {
    {2, 9, 9, kBlue},
    {3, 8, 8, kBlue},  {3, 9, 9, kNavy},
    {4, 7, 7, kBlue},  {4, 8, 8, kAzure}, {4, 9, 9, kNavy},
    {5, 6, 6, kBlue},  {5, 7, 8, kAzure}, {5, 9, 9, kNavy},
    {6, 5, 5, kBlue},  {6, 6, 8, kAzure}, {6, 9, 9, kNavy},
    {7, 5, 5, kBlue},  {7, 6, 8, kAzure}, {7, 4, 4, kNavy}, {7, 9, 9, kNavy},
    {8, 6, 6, kBlue},  {8, 7, 8, kAzure}, {8, 5, 5, kNavy}, {8, 9, 9, kNavy},
    {9, 7, 7, kBlue},  {9, 8, 8, kAzure}, {9, 6, 6, kNavy}, {9, 9, 9, kNavy},
    {10, 8, 8, kBlue}, {10, 7, 7, kNavy}, {10, 9, 9, kNavy},
    {11, 8, 9, kNavy},
    {12, 9, 9, kNavy},
};

constexpr Run kCross[] = {
    {3, 3, 4, kRed},  {3, 11, 12, kRed}, {3, 5, 5, kYellow},
    {4, 3, 5, kRed},  {4, 10, 11, kRed}, {4, 6, 6, kYellow},  {4, 12, 12, kYellow},
    {5, 4, 6, kRed},  {5, 9, 9, kRed},   {5, 7, 7, kYellow},  {5, 10, 10, kYellow},
    {6, 5, 9, kRed},  {6, 10, 10, kYellow},
    {7, 6, 8, kRed},  {7, 9, 9, kYellow},
    {8, 5, 9, kRed},  {8, 10, 10, kYellow},
    {9, 4, 6, kRed},  {9, 9, 10, kRed},  {9, 7, 7, kYellow},  {9, 11, 11, kYellow},
    {10, 4, 5, kRed}, {10, 10, 11, kRed}, {10, 6, 6, kYellow}, {10, 12, 12, kYellow},
    {11, 4, 4, kRed}, {11, 11, 11, kRed}, {11, 5, 5, kYellow}, {11, 12, 12, kYellow},
};

// clang-format on

// Top-left pixels of the stay-on-top picture's blue 2 x 2 squares.
constexpr Point kSquares[] = {{1, 2}, {4, 2}, {7, 2}, {1, 5}, {7, 5}, {1, 8}, {1, 11}};

// The tick that the stay-on-top button's second image adds.
constexpr Point kTick[] = {{13, 1}, {10, 2}, {12, 2}, {13, 2}, {10, 3}, {11, 3}, {12, 3}, {11, 4}};

using Placement = Point (*)(Point);

Point AsDrawn(Point p) { return p; }
Point Mirrored(Point p) { return {14 - p.x, p.y}; }
Point Transposed(Point p) { return {p.y, p.x}; }
Point UpsideDown(Point p) { return {p.x, 14 - p.y}; }
Point DownArrow(Point p) { return UpsideDown(Transposed(p)); }
Point StayOnTopArrow(Point p) {
  const Point q = DownArrow(p);
  return {q.x + 1, q.y + 1};
}

// Both images silver; the first image is columns 0-15, the second 16-31.
Picture Blank() { return Picture::filled(2 * kButtonImageSize, kButtonImageSize, kSilver); }

// Draws every pixel of `runs` into image `image` (0 or 1), each moved by `place`.
void Draw(Picture& pic, int image, std::span<const Run> runs, Placement place) {
  const int left = image * kButtonImageSize;
  for (const Run& run : runs)
    for (int x = run.x0; x <= run.x1; ++x) {
      const Point p = place({x, run.y});
      pic.set(left + p.x, p.y, run.colour);
    }
}

Picture ArrowButton(Placement place) {
  Picture pic = Blank();
  Draw(pic, 0, kLeftArrow, place);
  return pic;
}

}  // namespace

Picture LeftArrowButton() { return ArrowButton(AsDrawn); }
Picture RightArrowButton() { return ArrowButton(Mirrored); }
Picture UpArrowButton() { return ArrowButton(Transposed); }
Picture DownArrowButton() { return ArrowButton(DownArrow); }

Picture StayOnTopButton() {
  Picture pic = Blank();
  for (int image = 0; image < 2; ++image) {
    const int left = image * kButtonImageSize;
    for (const Point s : kSquares)
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) pic.set(left + s.x + dx, s.y + dy, kBlue);
    Draw(pic, image, kLeftArrow, StayOnTopArrow);  // drawn last: the arrow wins
  }
  for (const Point t : kTick) pic.set(kButtonImageSize + t.x, t.y, kYellow);
  return pic;
}

Picture CloseButton() {
  Picture pic = Blank();
  Draw(pic, 0, kCross, AsDrawn);
  return pic;
}

}  // namespace art
