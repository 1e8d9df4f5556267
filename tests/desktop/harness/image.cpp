/*
 * Copies pixels off an X server into RGB images, compares them with what a window holds on its own
 * server, and encodes them as PNG. Both Screenshot overloads end in one XGetImage of the host's
 * root, whose colour masks decide how a pixel splits into channels; ShownAsDrawn and
 * SettledScreenshot build on that. ShownAsDrawn sets such a shot against the window's own pixels,
 * leaving out what other windows may cover. The PNG path needs no library: EncodePng wraps the
 * rows in a stored zlib stream and frames each part as a chunk with its CRC.
 */
#include "harness/image.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iomanip>
#include <stdexcept>

#include "harness/query.h"

namespace desk {

// Prints #rrggbb, so {255, 128, 0} comes out as #ff8000. Hex and the fill character stick to a
// stream, so both are put back for the caller; setw lasts for one value only and is repeated.
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  const auto flags = os.flags();
  const char fill = os.fill();
  os << "#" << std::hex << std::setfill('0') << std::setw(2) << int(c.r) << std::setw(2) << int(c.g) << std::setw(2)
     << int(c.b);
  os.flags(flags);
  os.fill(fill);
  return os;
}

// Negative sizes become 0. The buffer is sized from the clamped members, which works because
// width_ and height_ are declared before rgb_; its bytes start at zero, hence black.
Image::Image(int width, int height, Point origin)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      origin_(origin),
      rgb_(static_cast<std::size_t>(width_) * height_ * 3) {}

Rgb Image::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_)
    throw std::out_of_range("pixel (" + std::to_string(x) + "," + std::to_string(y) + ") outside " +
                            std::to_string(width_) + "x" + std::to_string(height_) + " image");
  const auto* p = &rgb_[(static_cast<std::size_t>(y) * width_ + x) * 3];
  return {p[0], p[1], p[2]};
}

void Image::set_pixel(int x, int y, Rgb c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) throw std::out_of_range("set_pixel outside image");
  auto* p = &rgb_[(static_cast<std::size_t>(y) * width_ + x) * 3];
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
}

// An area wholly outside the image, or one with a negative size, leaves the loops nothing to visit
// and counts 0.
long Image::Count(Rgb colour, Rect area) const {
  const int x0 = std::max(area.x, 0), x1 = std::min(area.x + area.width, width_);
  const int y0 = std::max(area.y, 0), y1 = std::min(area.y + area.height, height_);
  long n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += pixel(x, y) == colour;
  return n;
}

bool Image::SavePng(const std::string& path) const {
  // EncodePng throws on a zero size, so an empty image is turned away here.
  if (empty()) return false;
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << EncodePng(width_, height_, rgb_);
  // A full disk may show only when buffered bytes are written, so the flush comes before the
  // stream's state is read.
  return static_cast<bool>(f.flush());
}

namespace {

// Scales one masked colour field to 8 bits. With mask 0xF800 the field has 5 bits at shift 11: a
// value of 31 gives 31 * 255 / 31 = 255, and 16 gives 131. Wider fields drop their low bits, so
// 10-bit 1023 becomes 255.
std::uint8_t Channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  const int shift = __builtin_ctzl(mask);
  const int bits = __builtin_popcountl(mask);
  unsigned long v = (pixel & mask) >> shift;
  return static_cast<std::uint8_t>(bits >= 8 ? v >> (bits - 8) : (v * 255) / ((1UL << bits) - 1));
}

}  // namespace

Image Screenshot(XSession& x) { return Screenshot(x, {0, 0, x.width(), x.height()}); }

Image Screenshot(XSession& x, Rect area) {
  // The server refuses a root rectangle that reaches off the screen, so the area is clipped first.
  // The image's origin is the clipped corner, which keeps root_pixel right for areas that began
  // off screen.
  const int x0 = std::max(area.x, 0), x1 = std::min(area.x + area.width, x.width());
  const int y0 = std::max(area.y, 0), y1 = std::min(area.y + area.height, x.height());
  if (x1 <= x0 || y1 <= y0) return Image(0, 0, {x0, y0});

  // Under mutter the pixels are the host's: XWayland's root holds none.
  ErrorTrap trap(x, x.host_dpy());
  XImage* xi = XGetImage(x.host_dpy(), x.host_root(), x0, y0, static_cast<unsigned>(x1 - x0),
                         static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
  if (trap.Failed() || !xi) {
    if (xi) XDestroyImage(xi);
    throw std::runtime_error("XGetImage of the root failed");
  }
  Image img(x1 - x0, y1 - y0, {x0, y0});
  // 32 bits a pixel in this machine's byte order is what Xvfb gives at depth
  // 24; read those directly and leave the rest to XGetPixel.
  const bool direct =
      xi->bits_per_pixel == 32 && xi->byte_order == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst);
  for (int y = 0; y < img.height(); ++y)
    for (int xx = 0; xx < img.width(); ++xx) {
      // Rows start bytes_per_line apart, which may include padding, so the offset can't be worked
      // out from the width.
      const unsigned long p = direct ? *reinterpret_cast<const std::uint32_t*>(
                                           xi->data + static_cast<std::size_t>(y) * xi->bytes_per_line + xx * 4)
                                     : XGetPixel(xi, xx, y);
      img.set_pixel(xx, y, {Channel(p, xi->red_mask), Channel(p, xi->green_mask), Channel(p, xi->blue_mask)});
    }
  XDestroyImage(xi);
  return img;
}

bool ShownAsDrawn(XSession& x, Window win) {
  if (!x.nested()) return true;
  const auto where = RootGeometry(x, win);
  const auto shape = BoundingShape(x, win);
  if (!where || !shape) return false;
  // The part of the window on the screen, in window coordinates.
  const int x0 = std::max(0, -where->x), y0 = std::max(0, -where->y);
  // A window at x = -30, 200 wide on a 1024 screen, gives x0 = 30 and x1 = min(200, 1054) = 200.
  // XGetImage fails for a part of a window that is off the screen.
  const int x1 = std::min(where->width, x.width() - where->x), y1 = std::min(where->height, x.height() - where->y);
  // Wholly off the screen there is nothing to compare, which counts as shown.
  if (x1 <= x0 || y1 <= y0) return true;
  ErrorTrap trap(x);
  XImage* drawn = XGetImage(x.dpy(), win, x0, y0, static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0),
                            AllPlanes, ZPixmap);
  if (trap.Failed() || !drawn) {
    if (drawn) XDestroyImage(drawn);
    return false;
  }
  const Image shown = Screenshot(x, {where->x + x0, where->y + y0, x1 - x0, y1 - y0});
  const ShapeMask mask(*shape, where->width, where->height);
  // What the windows above it may cover, in its coordinates: their frames,
  // and the compositor's shadow around them, which no property tells.
  constexpr int kShadow = 48;
  std::vector<Rect> above;
  const auto order = StackingOrder(x);
  // Windows after this one in the order are taken as above it. If it isn't listed, the loop
  // doesn't run and its whole shape is compared.
  for (auto it = std::find(order.begin(), order.end(), win); it != order.end(); ++it) {
    if (*it == win) continue;
    const auto g = RootGeometry(x, *it);
    if (!g) continue;
    int left = 0, right = 0, top = 0, bottom = 0;
    if (const auto extents = GetProperty(x, *it, "_NET_FRAME_EXTENTS"); extents && extents->values.size() == 4) {
      left = static_cast<int>(extents->values[0]);
      right = static_cast<int>(extents->values[1]);
      top = static_cast<int>(extents->values[2]);
      bottom = static_cast<int>(extents->values[3]);
    }
    // With extents 1, 1, 24, 5, a 300x200 window at (100, 100) over one at (80, 80) covers x = 100
    // - 1 - 48 - 80 = -29, y = -52, 398 wide and 325 high.
    above.push_back({g->x - left - kShadow - where->x, g->y - top - kShadow - where->y,
                     g->width + left + right + 2 * kShadow, g->height + top + bottom + 2 * kShadow});
  }
  const ShapeMask covered(above, where->width, where->height);
  // pixel() throws outside its image, so the sizes must agree before the loop reads from the shot.
  bool same = shown.width() == x1 - x0 && shown.height() == y1 - y0;
  for (int y = y0; same && y < y1; ++y)
    for (int i = x0; same && i < x1; ++i) {
      // The masks use window coordinates, while both images begin at (x0, y0), hence the
      // subtraction below.
      if (!mask.Contains(i, y) || covered.Contains(i, y)) continue;
      const unsigned long p = XGetPixel(drawn, i - x0, y - y0);
      same = shown.pixel(i - x0, y - y0) ==
             Rgb{Channel(p, drawn->red_mask), Channel(p, drawn->green_mask), Channel(p, drawn->blue_mask)};
    }
  XDestroyImage(drawn);
  return same;
}

namespace {

// Table-driven CRC-32 as PNG uses it, from byte `from` to the end. The table is built once, on the
// first call; "123456789" gives 0xCBF43926.
std::uint32_t Crc32(const std::string& data, std::size_t from) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = from; i < data.size(); ++i)
    c = table[(c ^ static_cast<std::uint8_t>(data[i])) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void PutBe32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// The length counts the body alone, but the CRC also covers the four type letters, so `start` is
// taken after the length is written.
void Chunk(std::string& out, const char* type, const std::string& body) {
  PutBe32(out, static_cast<std::uint32_t>(body.size()));
  const std::size_t start = out.size();
  out.append(type, 4);
  out += body;
  PutBe32(out, Crc32(out, start));
}

// A zlib stream of uncompressed ("stored") deflate blocks: no compression
// library needed, at the price of files as large as the pixels.
std::string ZlibStored(const std::string& raw) {
  std::string z = {'\x78', '\x01'};
  std::size_t pos = 0;
  // Runs at least once, so empty input still gets its final block. 70000 bytes make two: 65535
  // with flag 0, then 4465 with flag 1.
  do {
    const std::size_t n = std::min<std::size_t>(raw.size() - pos, 65535);
    const bool last = pos + n == raw.size();
    z += static_cast<char>(last ? 1 : 0);
    z += static_cast<char>(n & 0xFF);
    z += static_cast<char>(n >> 8);
    // A stored block repeats its length with the bits inverted: 4465 is 0x1171, written 71 11 and
    // then 8E EE.
    z += static_cast<char>(~n & 0xFF);
    z += static_cast<char>((~n >> 8) & 0xFF);
    z.append(raw, pos, n);
    pos += n;
  } while (pos < raw.size());
  // The checksum covers the raw bytes, not the block headers. For the single byte 97 both sums are
  // 98, giving 0x00620062.
  std::uint32_t a = 1, b = 0;  // Adler-32
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  PutBe32(z, (b << 16) | a);
  return z;
}

}  // namespace

std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& rgb) {
  if (width <= 0 || height <= 0 || rgb.size() != static_cast<std::size_t>(width) * height * 3)
    throw std::invalid_argument("EncodePng: size does not match the pixels");
  std::string out = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  PutBe32(ihdr, static_cast<std::uint32_t>(width));
  PutBe32(ihdr, static_cast<std::uint32_t>(height));
  // Given as a list because a string literal would end at the first zero byte.
  ihdr += {'\x08', '\x02', '\x00', '\x00', '\x00'};  // 8 bits, RGB, deflate, no filter method, no interlace
  Chunk(out, "IHDR", ihdr);
  std::string raw;
  // Each row takes a filter byte plus three bytes a pixel: a 2x2 image has 2 * 7 = 14 raw bytes.
  raw.reserve(static_cast<std::size_t>(height) * (1 + width * 3));
  for (int y = 0; y < height; ++y) {
    raw += '\0';  // filter type None
    raw.append(reinterpret_cast<const char*>(&rgb[static_cast<std::size_t>(y) * width * 3]),
               static_cast<std::size_t>(width) * 3);
  }
  Chunk(out, "IDAT", ZlibStored(raw));
  Chunk(out, "IEND", "");
  return out;
}

}  // namespace desk

namespace desk {

Image SettledScreenshot(XSession& x, Rect area, Duration timeout, Duration poll, int stable_looks) {
  Image last = Screenshot(x, area);
  int same = 0;
  WaitUntil(
      [&] {
        Image now = Screenshot(x, area);
        bool equal = now.width() == last.width() && now.height() == last.height();
        for (int y = 0; equal && y < now.height(); ++y)
          for (int i = 0; equal && i < now.width(); ++i) equal = now.pixel(i, y) == last.pixel(i, y);
        // Counts equal comparisons in a row, so 3 takes four matching shots including the first. A
        // single changed pixel starts the count again.
        same = equal ? same + 1 : 0;
        // Each shot is compared with the one just before it, and the newest is what gets returned,
        // settled or not.
        last = std::move(now);
        return same >= stable_looks;
      },
      timeout, poll);
  return last;
}

}  // namespace desk
