/*
 * Reads the window's shape and pixels back from the X server, to compare them with templates
 * worked out at a given extent or to write them as PPM files. Window and screen pixels both pass
 * through GrabFrom, which returns packed RGB values row by row. An area that cannot be read comes
 * back as an empty vector, which the checks take as a mismatch and WritePpm as a failure.
 */
#include "look.h"

#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cstdio>

#include "x_errors.h"

namespace {

std::vector<XRectangle> ShapeRects(WindowWatch& watch) {
  std::vector<XRectangle> rects;
  int count = 0, ordering = 0;
  // Cleared first, so that an error from an earlier request is not taken for one from this call.
  ClearXError();
  XRectangle* r = XShapeGetRectangles(watch.display(), watch.target(), ShapeBounding, &count, &ordering);
  if (r && !LastXError()) rects.assign(r, r + count);
  if (r) XFree(r);
  return rects;
}

// Scales one channel to 0..255 whatever its width. With mask 0xf800 the shift is 11 and bits is
// 31, so a field of 31 gives 255 and a field of 16 gives 16 * 255 / 31 = 131. A zero mask has to
// leave early, as the search for its lowest bit would not end.
unsigned Channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const unsigned long bits = mask >> shift;
  return static_cast<unsigned>(((pixel & mask) >> shift) * 255 / bits);
}

unsigned ToRgb(const Visual* visual, unsigned long pixel) {
  // Without a visual there are no masks to go by, and the low 24 bits are taken as RGB already.
  if (!visual) return static_cast<unsigned>(pixel & 0xffffff);
  return (Channel(pixel, visual->red_mask) << 16) | (Channel(pixel, visual->green_mask) << 8) |
         Channel(pixel, visual->blue_mask);
}

std::vector<unsigned> GrabFrom(Display* display, Drawable drawable, const Visual* visual, int x, int y, int w, int h) {
  std::vector<unsigned> pixels;
  // Tested while still signed: cast to unsigned, a negative size would become a huge one.
  if (w <= 0 || h <= 0) return pixels;
  ClearXError();
  XImage* image =
      XGetImage(display, drawable, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (!image || LastXError()) {
    if (image) XDestroyImage(image);
    return pixels;
  }
  pixels.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) pixels.push_back(ToRgb(visual, XGetPixel(image, i, j)));
  XDestroyImage(image);
  return pixels;
}

bool WritePpm(const std::string& path, int w, int h, const std::vector<unsigned>& pixels) {
  // An empty or short grab fails here, before fopen truncates a file already at that path. It also
  // keeps the size in the header true to the data.
  if (pixels.empty() || pixels.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  std::fprintf(file, "P6\n%d %d\n255\n", w, h);
  for (unsigned v : pixels) {
    const unsigned char rgb[3] = {static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8),
                                  static_cast<unsigned char>(v)};
    std::fwrite(rgb, 1, 3, file);
  }
  // Closing writes out what is still buffered, so a failure at that point counts too.
  return std::fclose(file) == 0;
}

}  // namespace

bool ShapeIs(WindowWatch& watch, const std::vector<RectTemplate>& want, int extent) {
  if (want.empty()) return true;
  Region have_region = XCreateRegion();
  Region want_region = XCreateRegion();
  for (XRectangle r : ShapeRects(watch)) XUnionRectWithRegion(&r, have_region, have_region);
  for (const auto& t : want) {
    const int w = t.w.At(extent), h = t.h.At(extent);
    // A rectangle may vanish at some extents: a height of H-214 is 0 at 214 and adds nothing to
    // the region.
    if (w <= 0 || h <= 0) continue;
    XRectangle r{static_cast<short>(t.x.At(extent)), static_cast<short>(t.y.At(extent)), static_cast<unsigned short>(w),
                 static_cast<unsigned short>(h)};
    XUnionRectWithRegion(&r, want_region, want_region);
  }
  const bool same = XEqualRegion(have_region, want_region);
  XDestroyRegion(have_region);
  XDestroyRegion(want_region);
  return same;
}

std::string DescribeShape(WindowWatch& watch) {
  std::string text;
  for (const auto& r : ShapeRects(watch)) {
    char rect[64];
    std::snprintf(rect, sizeof rect, "%s%d,%d,%u,%u", text.empty() ? "" : " ", r.x, r.y, r.width, r.height);
    text += rect;
  }
  return text.empty() ? "none" : text;
}

std::vector<unsigned> Grab(WindowWatch& watch, int x, int y, int w, int h) {
  return GrabFrom(watch.display(), watch.target(), watch.visual(), x, y, w, h);
}

// Stops at the first pixel that is wrong or unreadable and describes that one in *last, which is
// left alone when all match. Each check is a grab of its own, so the pixels are not from one
// single instant.
bool PixelsAre(WindowWatch& watch, const std::vector<PixelCheck>& checks, int extent, std::string* last) {
  for (const auto& c : checks) {
    const int x = c.x.At(extent), y = c.y.At(extent);
    const auto pixel = Grab(watch, x, y, 1, 1);
    const unsigned want = (unsigned(c.r) << 16) | (unsigned(c.g) << 8) | unsigned(c.b);
    if (!pixel.empty() && pixel[0] == want) continue;
    if (last) {
      char what[96];
      if (pixel.empty())
        std::snprintf(what, sizeof what, "pixel (%d,%d) unreadable", x, y);
      else
        std::snprintf(what, sizeof what, "pixel (%d,%d) is %u,%u,%u", x, y, pixel[0] >> 16, (pixel[0] >> 8) & 255,
                      pixel[0] & 255);
      *last = what;
    }
    return false;
  }
  return true;
}

bool WriteSnap(WindowWatch& watch, const std::string& path) {
  int w = 0, h = 0;
  // Size must come first, as it fills in the w and h that the grab and the file use.
  return watch.Size(&w, &h) && WritePpm(path, w, h, Grab(watch, 0, 0, w, h));
}

bool WriteScreenSnap(WindowWatch& watch, const std::string& path, int margin) {
  int ox = 0, oy = 0, w = 0, h = 0;
  if (!watch.Origin(&ox, &oy) || !watch.Size(&w, &h)) return false;
  Display* display = watch.display();
  const int screen = DefaultScreen(display);
  // Cut to the screen, because the server refuses an area that reaches outside the root window.
  // With a margin of 20 and the window at x = 5, x0 is 0 rather than -15. A window wholly off the
  // screen leaves no area, and the snap fails.
  const int x0 = std::max(0, ox - margin), y0 = std::max(0, oy - margin);
  const int x1 = std::min(DisplayWidth(display, screen), ox + w + margin);
  const int y1 = std::min(DisplayHeight(display, screen), oy + h + margin);
  return WritePpm(path, x1 - x0, y1 - y0,
                  GrabFrom(display, watch.root(), DefaultVisual(display, screen), x0, y0, x1 - x0, y1 - y0));
}
