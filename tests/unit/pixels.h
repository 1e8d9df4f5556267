#pragma once
// A shape as the set of pixels it covers, so two shapes made of different
// rectangles compare equal when they show the same pixels.
#include <algorithm>
#include <climits>
#include <set>
#include <utility>
#include <vector>

#include "platform/winapi.h"

using Pixels = std::set<std::pair<int, int>>;  // (x, y)

// The pixels of the rectangles (right and bottom edges excluded) that lie
// inside `within`.
inline Pixels PixelsOf(const std::vector<TRect>& rects, const TRect& within = {INT_MIN, INT_MIN, INT_MAX, INT_MAX}) {
  Pixels p;
  for (const TRect& r : rects)
    for (int y = std::max(r.Top, within.Top); y < std::min(r.Bottom, within.Bottom); ++y)
      for (int x = std::max(r.Left, within.Left); x < std::min(r.Right, within.Right); ++x) p.insert({x, y});
  return p;
}

// What the window system holds as the window's shape.
inline Pixels ShapePixels(HWND window) { return PixelsOf(WindowShapeRects(window)); }
