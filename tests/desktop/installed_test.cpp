// The guides installed into a prefix of their own, as `cmake --install` puts
// them: what lands there, the icons at every size, and each installed program
// started as a user would, beside the one from the build tree.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "art/icon.h"
#include "guide_programs.h"
#include "guide_window.h"
#include "harness/process.h"

namespace built {
// Declared in the namespace of Program so that argument-dependent lookup finds it; gtest then
// shows the program's name in failure output instead of its raw bytes.
void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }
}  // namespace built

namespace {

namespace fs = std::filesystem;
using guides::GuideWindow;

// Throws rather than returning an empty string, so a file missing from the prefix fails the test
// by its path.
std::string Slurp(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// A fresh prefix with the whole build installed into it, stripped as a
// package strips it; removed again at the end.
class InstalledPrefix {
 public:
  InstalledPrefix() {
    std::string pattern = (fs::path(testing::TempDir()) / "guides-prefix-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, which is why pattern is a mutable
    // string and is read only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    desk::detail::SpawnOptions o;
    o.argv = {built::kCMake, "--install", built::kBuildDir, "--prefix", root_.string(), "--strip"};
    // cmake puts DESTDIR in front of the prefix, so an inherited value would send the files
    // somewhere other than root_.
    o.env = desk::detail::EnvironmentWith({}, {"DESTDIR"});
    // Both streams share one log inside the prefix: the exception below can quote its tail, and it
    // goes away with the tree.
    o.stdout_path = (root_ / "install.log").string();
    o.stderr_path = o.stdout_path;
    const pid_t pid = desk::detail::Spawn(o);
    const std::optional<int> status = desk::detail::WaitPid(pid, desk::Duration(60000));
    // No status means the wait ran out; the installer is stopped before the throw so that it does
    // not go on writing into the prefix.
    if (!status) desk::detail::Terminate(pid, desk::Duration(1000));
    if (!status || *status != 0)
      throw std::runtime_error("cmake --install " + (status ? desk::detail::DescribeWaitStatus(*status) : "timed out") +
                               ":\n" + desk::detail::FileTail(o.stdout_path));
  }
  ~InstalledPrefix() {
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  // One object owns the directory; a copy would delete the tree while the other still used it.
  InstalledPrefix(const InstalledPrefix&) = delete;
  InstalledPrefix& operator=(const InstalledPrefix&) = delete;

  const fs::path& root() const { return root_; }
  fs::path Binary(const char* program) const { return root_ / "bin" / program; }

 private:
  fs::path root_;
};

// A desktop entry's value for `key` in its main group; "" when it has none.
std::string EntryValue(const std::string& entry, const std::string& key) {
  // The leading newline ties the key to the start of a line, so "Exec" does not match inside
  // "TryExec=". The first match wins, and a key on the very first line, where the group header
  // stands, is not found.
  const std::string at = "\n" + key + "=";
  const std::size_t start = entry.find(at);
  if (start == std::string::npos) return "";
  const std::size_t from = start + at.size();
  // On a last line without a newline, find gives npos and the huge count is cut to the end of the
  // string.
  return entry.substr(from, entry.find('\n', from) - from);
}

// ---- PNG, read independently of whatever wrote it ------------------------------

struct Png {
  int width = 0, height = 0;
  // Row by row from the top, width entries to a row; at() relies on this order and checks no
  // bounds.
  std::vector<art::Rgb> pixels;
  art::Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Big-endian, as PNG stores its numbers: bytes 00 00 01 00 give 256. Each char goes through
// uint8_t first, since a signed char of 0x80 or more would otherwise spread its sign over the
// higher bytes.
std::uint32_t Be32(const std::string& s, std::size_t at) {
  return std::uint32_t(std::uint8_t(s[at])) << 24 | std::uint32_t(std::uint8_t(s[at + 1])) << 16 |
         std::uint32_t(std::uint8_t(s[at + 2])) << 8 | std::uint8_t(s[at + 3]);
}

// 8-bit RGB or RGBA, not interlaced: what an icon maker writes. Anything else,
// or a pixel that is not opaque, is refused by name.
Png ReadPng(const fs::path& path) {
  const std::string file = Slurp(path);
  if (file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) throw std::runtime_error(path.string() + ": not a PNG");
  Png png;
  int channels = 0;
  std::string idat;
  // Chunks follow the 8-byte signature. Each has 12 bytes around its body: length, type and, at
  // the end, the CRC.
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::uint32_t length = Be32(file, at);
    const std::string type = file.substr(at + 4, 4);
    const std::string body = file.substr(at + 8, length);
    // The CRC covers the type and the body but not the length field, hence the start at + 4 and
    // the size length + 4.
    if (crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(file.data() + at + 4), length + 4) !=
        Be32(file, at + 8 + length))
      throw std::runtime_error(path.string() + ": bad CRC in " + type);
    if (type == "IHDR") {
      png.width = static_cast<int>(Be32(body, 0));
      png.height = static_cast<int>(Be32(body, 4));
      const int depth = std::uint8_t(body[8]), colour = std::uint8_t(body[9]), interlace = std::uint8_t(body[12]);
      if (depth != 8 || (colour != 2 && colour != 6) || interlace != 0)
        throw std::runtime_error(path.string() + ": not 8-bit RGB(A) without interlace");
      // Still 0 after the loop if no header was seen, which the check below turns into "no image".
      channels = colour == 2 ? 3 : 4;
    } else if (type == "IDAT") {
      // The image is one zlib stream that may be cut between chunks at any byte, so the pieces are
      // joined before inflating.
      idat += body;
    } else if (type == "IEND") {
      break;
    }
    at += 12 + length;
  }
  if (channels == 0 || png.width <= 0 || png.height <= 0) throw std::runtime_error(path.string() + ": no image");
  const std::size_t stride = static_cast<std::size_t>(png.width) * channels;
  // Every row is preceded by one filter byte: 32 pixels of RGBA make a stride of 128 and 32 rows
  // of 129 bytes, 4128 in all.
  std::vector<std::uint8_t> raw(png.height * (stride + 1));
  uLongf raw_size = raw.size();
  // raw_size goes in as the buffer's capacity and comes back as the bytes written, so data too
  // long fails the call and data too short fails the comparison.
  if (uncompress(raw.data(), &raw_size, reinterpret_cast<const Bytef*>(idat.data()), idat.size()) != Z_OK ||
      raw_size != raw.size())
    throw std::runtime_error(path.string() + ": the image data does not inflate to its size");

  // The row above the first one counts as all zeros.
  std::vector<std::uint8_t> row(stride), previous(stride, 0);
  for (int y = 0; y < png.height; ++y) {
    const std::uint8_t filter = raw[y * (stride + 1)];
    const std::uint8_t* in = &raw[y * (stride + 1) + 1];
    for (std::size_t i = 0; i < stride; ++i) {
      // The same channel's byte to the left, above, and above left; those left of the first pixel
      // count as 0.
      const int a = i >= std::size_t(channels) ? row[i - channels] : 0, b = previous[i],
                c = i >= std::size_t(channels) ? previous[i - channels] : 0;
      int predicted = 0;
      switch (filter) {
        case 0: predicted = 0; break;
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: {
          // Picks the neighbour nearest to a + b - c, ties going to a, then b. With a = 10, b =
          // 20, c = 12, p is 18, the distances are 8, 2 and 6, and b is taken.
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          predicted = pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
          break;
        }
        default: throw std::runtime_error(path.string() + ": unknown row filter");
      }
      // The sum wraps modulo 256, as the filters require: 250 + 10 is stored as 4.
      row[i] = static_cast<std::uint8_t>(in[i] + predicted);
    }
    for (int x = 0; x < png.width; ++x) {
      const std::uint8_t* p = &row[static_cast<std::size_t>(x) * channels];
      // Alpha is dropped from the result, so it is checked here; otherwise a transparent pixel
      // could pass for the picture's colour.
      if (channels == 4 && p[3] != 255) throw std::runtime_error(path.string() + ": a pixel that is not opaque");
      png.pixels.push_back({p[0], p[1], p[2]});
    }
    previous = row;
  }
  return png;
}

// ---- what lands in the prefix ---------------------------------------------------

TEST(InstalledTree, EachProgramWithItsEntryMetainfoAndManualPage) {
  const InstalledPrefix prefix;
  const fs::path share = prefix.root() / "share";
  for (const built::Program& p : built::kPrograms) {
    SCOPED_TRACE(p.name);
    const fs::path binary = prefix.Binary(p.name);
    // symlink_status does not follow links, so a link to a program elsewhere fails here.
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(binary))) << binary;
    EXPECT_EQ(access(binary.c_str(), X_OK), 0) << binary;
    // Nothing in the installed program points back into the trees it came from.
    const std::string bytes = Slurp(binary);
    EXPECT_EQ(bytes.find(built::kSourceDir), std::string::npos) << binary << " names the source tree";
    EXPECT_EQ(bytes.find(built::kBuildDir), std::string::npos) << binary << " names the build tree";

    const std::string entry = Slurp(share / "applications" / (std::string(p.name) + ".desktop"));
    EXPECT_EQ(EntryValue(entry, "Exec"), p.name);
    EXPECT_EQ(EntryValue(entry, "StartupWMClass"), p.name);
    const std::string icon = EntryValue(entry, "Icon");
    EXPECT_TRUE(fs::exists(share / "icons/hicolor/32x32/apps" / (icon + ".png"))) << "Icon=" << icon;

    const std::string metainfo =
        Slurp(share / "metainfo" / ("org.example.screenguides." + std::string(p.name) + ".metainfo.xml"));
    EXPECT_NE(metainfo.find("<launchable type=\"desktop-id\">" + std::string(p.name) + ".desktop</launchable>"),
              std::string::npos);
    EXPECT_NE(metainfo.find("<release version=\"" + std::string(built::kVersion) + "\""), std::string::npos);

    const std::string manual = Slurp(share / "man/man1" / (std::string(p.name) + ".1.gz"));
    // The two bytes are the magic number at the start of every gzip file.
    EXPECT_EQ(manual.compare(0, 2, "\x1f\x8b"), 0) << "the manual page is not gzip-compressed";
  }
  EXPECT_TRUE(fs::exists(share / "doc/screenguides/copyright"));
}

TEST(InstalledTree, TheIconAtEverySizeIsTheDrawnPicture) {
  const InstalledPrefix prefix;
  const art::Picture picture = art::AppIcon();
  // The scaling below has 32 written into it, so a picture of another size must stop the test.
  ASSERT_EQ(picture.width, 32);
  ASSERT_EQ(picture.height, 32);
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    const std::string square = std::to_string(size) + "x" + std::to_string(size);
    const Png icon = ReadPng(prefix.root() / "share/icons/hicolor" / square / "apps/screenguides.png");
    ASSERT_EQ(icon.width, size);
    ASSERT_EQ(icon.height, size);
    int wrong = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        // At a whole multiple each picture pixel is a square block; otherwise
        // an icon pixel shows the picture pixel under its centre.
        const bool blocks = size % 32 == 0;
        // Zero for sizes below 32, but used as a divisor only when blocks is true.
        const int k = size / 32;
        // The centre of pixel x is (2x + 1) / 2, scaled by 32 / size in whole numbers. At size 48,
        // x = 2 gives 160 / 96 = 1 and x = 3 gives 224 / 96 = 2; the last pixel gives 31, so the
        // index stays in range.
        const int px = blocks ? x / k : (2 * x + 1) * 32 / (2 * size);
        const int py = blocks ? y / k : (2 * y + 1) * 32 / (2 * size);
        // Every mismatch is counted, but only the first three are reported one by one.
        if (!(icon.at(x, y) == picture.at(px, py)) && ++wrong <= 3)
          ADD_FAILURE() << "pixel " << x << "," << y << " is not the picture's " << px << "," << py;
      }
    EXPECT_EQ(wrong, 0);
  }
}

// ---- each installed program, started as a user would --------------------------

class InstalledProgram : public testing::TestWithParam<built::Program> {};

TEST_P(InstalledProgram, ShowsTheSameWindowAsTheBuiltOne) {
  const built::Program& p = GetParam();
  const InstalledPrefix prefix;
  // Kept in a named string so that the pointer given to GuideWindow stays valid for the whole
  // test.
  const std::string installed_binary = prefix.Binary(p.name).string();
  GuideWindow installed(installed_binary.c_str());
  GuideWindow from_build(p.binary);

  // It is the installed file that runs.
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(installed.app().pid()) + "/exe"), prefix.Binary(p.name));

  const auto wm_class = desk::WmClass(installed.x(), installed.window());
  ASSERT_TRUE(wm_class.has_value());
  EXPECT_EQ(wm_class->instance, p.name);
  EXPECT_EQ(wm_class->klass, p.name);
  EXPECT_EQ(desk::WindowTitle(installed.x(), installed.window()), p.name);

  const guides::Rect a = installed.Geometry(), b = from_build.Geometry();
  EXPECT_EQ(std::tie(a.x, a.y, a.width, a.height), std::tie(b.x, b.y, b.width, b.height));
  const desk::ShapeMask shape_a = installed.Shape(), shape_b = from_build.Shape();
  // Equal areas can still be different shapes, so the loop below also compares the masks point by
  // point.
  ASSERT_EQ(shape_a.Area(), shape_b.Area());
  const desk::Image shot_a = installed.SettledShot(), shot_b = from_build.SettledShot();
  // The loop takes its bounds from shot_a and reads both shots, so the sizes must agree first.
  ASSERT_EQ(shot_a.width(), shot_b.width());
  ASSERT_EQ(shot_a.height(), shot_b.height());
  long differing = 0;
  for (int y = 0; y < shot_a.height(); ++y)
    for (int x = 0; x < shot_a.width(); ++x) {
      // Each comparison adds 0 or 1, so a point that differs in both shape and colour counts
      // twice.
      differing += shape_a.Contains(x, y) != shape_b.Contains(x, y);
      differing += !(shot_a.pixel(x, y) == shot_b.pixel(x, y));
    }
  EXPECT_EQ(differing, 0) << "pixels or shape differ between the installed and the built window";
  // Reached with failures from the EXPECT checks only, since a failed ASSERT has already returned.
  if (HasFailure()) {
    installed.SaveScreen("installed");
    from_build.SaveScreen("built");
  }
}

INSTANTIATE_TEST_SUITE_P(Each, InstalledProgram, testing::ValuesIn(built::kPrograms),
                         [](const testing::TestParamInfo<built::Program>& info) {
                           // Becomes part of the test's name, so it must be unique and made of
                           // letters, digits and underscores.
                           return std::string(info.param.name);
                         });

}  // namespace
