// What is on the screen: a copy of the root window's pixels (the host's, under
// a nested compositor).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "harness/types.h"
#include "harness/wait.h"
#include "harness/xsession.h"

namespace desk {

class Image {
 public:
  Image() = default;
  // A black image of the given size; `origin` is where its top-left pixel was on the root.
  Image(int width, int height, Point origin = {});

  int width() const { return width_; }
  int height() const { return height_; }
  Point origin() const { return origin_; }
  bool empty() const { return width_ <= 0 || height_ <= 0; }

  // In image coordinates, (0, 0) at the top left. Throws std::out_of_range outside.
  Rgb pixel(int x, int y) const;
  void set_pixel(int x, int y, Rgb c);
  // The same pixel addressed in root coordinates.
  Rgb root_pixel(int x, int y) const { return pixel(x - origin_.x, y - origin_.y); }

  // How many pixels in `area` (image coordinates, clipped) have exactly `colour`.
  long Count(Rgb colour, Rect area) const;
  long Count(Rgb colour) const { return Count(colour, {0, 0, width_, height_}); }

  // Writes an 8-bit RGB PNG, for looking at in an image viewer. False on an I/O error.
  bool SavePng(const std::string& path) const;

 private:
  int width_ = 0;
  int height_ = 0;
  Point origin_{};
  std::vector<std::uint8_t> rgb_;  // 3 bytes a pixel, row by row
};

// The whole screen as it is now.
Image Screenshot(XSession& x);
// Part of it, in root coordinates (clipped to the screen; empty if nothing is left).
Image Screenshot(XSession& x, Rect area);

// Whether the screen shows the window's own pixels (as its X server keeps them)
// wherever its bounding shape lies on the screen clear of every managed
// window above it, with its frame and a shadow's width around it: under a nested compositor the host shows a window a
// frame or more after the program drew it, and passes the pointer to it only once it shows. True at once on a plain X
// server, and false if the window is gone.
bool ShownAsDrawn(XSession& x, Window win);

// `area` once it has stopped changing: the same pixels in `stable_looks`
// screenshots in a row, `poll` apart; the last one taken when `timeout` passes.
Image SettledScreenshot(XSession& x, Rect area, Duration timeout = Duration(3000), Duration poll = Duration(20),
                        int stable_looks = 3);

// PNG file bytes for an 8-bit RGB image; `rgb` holds width * height * 3 bytes.
std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& rgb);

}  // namespace desk
