// Makes the installed application icon at each size asked for, from the
// 32 x 32 picture: at a whole multiple of 32 each pixel becomes an exact
// square block; at the other sizes each icon pixel takes the picture's pixel
// under its centre (nearest neighbour, no smoothing).
//
//   make_icons OUTPUT_DIR NAME SIZE...   writes OUTPUT_DIR/SIZExSIZE/apps/NAME.png
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "art/icon.h"
#include "platform/image_file.h"
#include "shell/bitmap.h"

namespace {

// The picture's pixel under the centre of icon pixel `i`, along one axis.
int SourcePixel(int i, int picture_size, int icon_size) { return (2 * i + 1) * picture_size / (2 * icon_size); }

art::Picture Scaled(const art::Picture& picture, int size) {
  art::Picture icon = art::Picture::filled(size, size, art::kBlack);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      icon.set(x, y, picture.at(SourcePixel(x, picture.width, size), SourcePixel(y, picture.height, size)));
  return icon;
}

bool ParseSize(std::string_view text, int& size) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  return error == std::errc() && end == text.data() + text.size() && size >= 1 && size <= 1024;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: make_icons OUTPUT_DIR NAME SIZE...\n");
    return 2;
  }
  const std::filesystem::path output = argv[1];
  const std::string name = argv[2];
  try {
    const art::Picture picture = art::AppIcon();
    for (int i = 3; i < argc; ++i) {
      int size = 0;
      if (!ParseSize(argv[i], size)) {
        std::fprintf(stderr, "make_icons: '%s' is not an icon size from 1 to 1024\n", argv[i]);
        return 2;
      }
      const std::string square = std::to_string(size) + "x" + std::to_string(size);
      const std::filesystem::path folder = output / square / "apps";
      std::filesystem::create_directories(folder);
      SaveBitmapToPngFile(ToBitmap(Scaled(picture, size)), (folder / (name + ".png")).string());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_icons: %s\n", e.what());
    return 1;
  }
  return 0;
}
