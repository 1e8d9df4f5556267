#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace art {

// One opaque 24-bit colour.
struct Rgb {
  std::uint8_t r, g, b;
  friend bool operator==(Rgb, Rgb) = default;
};

// The sixteen colours of the standard 4-bit palette, plus azure, which the
// button arrows use.
inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kMaroon{128, 0, 0};
inline constexpr Rgb kGreen{0, 128, 0};
inline constexpr Rgb kOlive{128, 128, 0};
inline constexpr Rgb kNavy{0, 0, 128};
inline constexpr Rgb kPurple{128, 0, 128};
inline constexpr Rgb kTeal{0, 128, 128};
inline constexpr Rgb kGrey{128, 128, 128};
inline constexpr Rgb kSilver{192, 192, 192};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kLime{0, 255, 0};
inline constexpr Rgb kYellow{255, 255, 0};
inline constexpr Rgb kBlue{0, 0, 255};
inline constexpr Rgb kFuchsia{255, 0, 255};
inline constexpr Rgb kAqua{0, 255, 255};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kAzure{0, 128, 255};

// A width x height picture; x runs to the right and y downwards, both from 0.
struct Picture {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;  // row-major, top row first

  // Both require 0 <= x < width and 0 <= y < height.
  Rgb at(int x, int y) const { return pixels[index(x, y)]; }
  void set(int x, int y, Rgb c) { pixels[index(x, y)] = c; }

  static Picture filled(int w, int h, Rgb c);

 private:
  std::size_t index(int x, int y) const {
    assert(x >= 0 && x < width && y >= 0 && y < height);
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
  }
};

}  // namespace art
