// Small value types shared by the harness headers.
#pragma once

#include <cstdint>
#include <ostream>

namespace desk {

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Point& p) { return os << "(" << p.x << "," << p.y << ")"; }
};

// x, y is the top-left pixel; the last pixel inside is (x + width - 1, y + height - 1).
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
  bool Contains(Point p) const { return Contains(p.x, p.y); }
  bool Empty() const { return width <= 0 || height <= 0; }
  Point Centre() const { return {x + width / 2, y + height / 2}; }
  friend bool operator==(const Rect&, const Rect&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
  }
};

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Rgb& c);
};

// Colour written as 0xRRGGBB.
constexpr Rgb RgbFromHex(std::uint32_t hex) {
  return {static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8), static_cast<std::uint8_t>(hex)};
}

}  // namespace desk
