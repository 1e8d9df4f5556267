/*
 * Helpers that reduce a picture to something a test can compare at once: runs of equal colour
 * along a row or column, or the number of pixels of one colour.
 */
#pragma once

#include <cstddef>
#include <ostream>
#include <utility>
#include <vector>

#include "art/picture.h"

namespace art {

// Lets GoogleTest print a colour as "(r,g,b)".
inline void PrintTo(Rgb c, std::ostream* os) { *os << '(' << int(c.r) << ',' << int(c.g) << ',' << int(c.b) << ')'; }

}  // namespace art

namespace art_test {

using art::Picture;
using art::Rgb;

using Runs = std::vector<std::pair<Rgb, int>>;  // colour, length

// Both ends are inclusive, and a negative x1 means the last column. Silver, silver, blue gives
// {silver, 2}, {blue, 1}.
inline Runs RowRuns(const Picture& p, int y, int x0 = 0, int x1 = -1) {
  if (x1 < 0) x1 = p.width - 1;
  Runs runs;
  for (int x = x0; x <= x1; ++x) {
    if (runs.empty() || !(runs.back().first == p.at(x, y))) runs.push_back({p.at(x, y), 0});
    ++runs.back().second;
  }
  return runs;
}

inline Runs ColumnRuns(const Picture& p, int x) {
  Runs runs;
  for (int y = 0; y < p.height; ++y) {
    if (runs.empty() || !(runs.back().first == p.at(x, y))) runs.push_back({p.at(x, y), 0});
    ++runs.back().second;
  }
  return runs;
}

inline std::size_t Count(const Picture& p, Rgb c) {
  std::size_t n = 0;
  for (Rgb q : p.pixels) n += q == c;
  return n;
}

}  // namespace art_test
