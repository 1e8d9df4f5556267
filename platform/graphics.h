#pragma once
// Colours, fonts and bitmaps.
#include <cstdint>
#include <vector>

#include "platform/system.h"

// Plain colours are 0xRRGGBB; the desktop's own colours carry the top bit and
// are looked up in the desktop's palette when drawn.
enum TColor : std::uint32_t {
  clBlack = 0x000000,
  clBlue = 0x0000FF,
  clLime = 0x00FF00,
  clAqua = 0x00FFFF,
  clRed = 0xFF0000,
  clFuchsia = 0xFF00FF,
  clYellow = 0xFFFF00,
  clWhite = 0xFFFFFF,

  clBtnFace = 0x80000000,
  clBtnHighlight,
  clBtnShadow,
  clWindow,
  clWindowText,
  clWindowFrame,
};

constexpr bool IsSystemColor(TColor c) { return (c & 0x80000000u) != 0; }

// The desktop's value of a colour, as 0xRRGGBB.
std::uint32_t ColorToRGB(TColor color);

struct TFont {
  String Name = "Times New Roman";
  int Height = -8;  // negative: the characters' height in pixels
  TColor Color = clWindowText;
};

// Makes the faces in a font file's bytes (BDF, TrueType ...) available to
// this program alone, by their family names; nothing is installed. Returns
// how many faces it added: 0 when the bytes hold none the font database takes.
int AddFontMemResource(const String& font_file);

// An opaque picture, 0xRRGGBB per pixel, rows top to bottom.
class TBitmap {
 public:
  TBitmap() = default;
  TBitmap(int width, int height, std::vector<std::uint32_t> pixels);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  std::uint32_t Pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x] & 0xFFFFFF; }
  // Stored with an opaque alpha byte, ready to be drawn as it is.
  const std::uint32_t* Bits() const { return pixels_.data(); }

 private:
  int width_ = 0, height_ = 0;
  std::vector<std::uint32_t> pixels_;
};
