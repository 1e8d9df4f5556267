#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "guide_window.h"

// A guide loads the faces its controls show and no other: each face costs
// start-up time and memory, and the toolkit would otherwise load its default
// face for a text field's empty text before the field takes its own.
namespace guides {
namespace {

// The face file fontconfig picks for `family`, as the toolkit finds it.
std::string FaceFileFor(const std::string& family) {
  const std::string command = "fc-match -f '%{file}' '" + family + "'";
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return {};
  std::array<char, 4096> buffer{};
  std::string file;
  while (fgets(buffer.data(), buffer.size(), out) != nullptr) file += buffer.data();
  pclose(out);
  return file;
}

bool IsFaceFile(const std::string& path) {
  for (const char* ending : {".ttf", ".ttc", ".otf", ".otc", ".pfb", ".pfa", ".pcf", ".pcf.gz", ".bdf"})
    if (path.size() > std::string(ending).size() && path.ends_with(ending)) return true;
  return false;
}

// The face files the process has mapped: the toolkit keeps a face's file
// mapped for as long as it holds the face.
std::set<std::string> MappedFaceFiles(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::set<std::string> files;
  std::string line;
  while (std::getline(maps, line)) {
    const auto slash = line.find('/');
    if (slash != std::string::npos && IsFaceFile(line.substr(slash))) files.insert(line.substr(slash));
  }
  return files;
}

std::string Listed(const std::set<std::string>& files) {
  std::ostringstream s;
  for (const std::string& f : files) s << "\n  " << f;
  return files.empty() ? "(none)" : s.str();
}

struct FacesCase {
  const char* name;
  const char* binary;
  std::vector<std::string> families;  // what its controls show, besides faces carried in the binary
};

void PrintTo(const FacesCase& c, std::ostream* os) { *os << c.name; }

class Faces : public ::testing::TestWithParam<FacesCase> {};

TEST_P(Faces, OnlyTheFacesItsControlsShowAreLoaded) {
  GuideWindow g(GetParam().binary);
  g.SettledShot();
  std::set<std::string> expected;
  for (const std::string& family : GetParam().families) {
    const std::string file = FaceFileFor(family);
    ASSERT_FALSE(file.empty()) << "fontconfig has no face for " << family;
    expected.insert(file);
  }
  EXPECT_EQ(MappedFaceFiles(g.app().pid()), expected)
      << "loaded:" << Listed(MappedFaceFiles(g.app().pid())) << "\nshown:" << Listed(expected);
}

INSTANTIATE_TEST_SUITE_P(EachGuide, Faces,
                         ::testing::Values(FacesCase{"rowguide", ROWGUIDE_BINARY, {"Arial", "Times New Roman"}},
                                           FacesCase{"colguide", COLGUIDE_BINARY, {"Arial", "Times New Roman"}},
                                           FacesCase{"lineguide", LINEGUIDE_BINARY, {}},
                                           FacesCase{"centregrid", CENTREGRID_BINARY, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The drop-down's face stands in as the application's only while its field
// is made: the error box still shows in the desktop's own face.
TEST(FacesLater, TheErrorBoxShowsTheDesktopsFace) {
  GuideWindow g(ROWGUIDE_BINARY);
  const std::string desktop_face = FaceFileFor("Sans Serif");
  ASSERT_FALSE(desktop_face.empty());
  ASSERT_EQ(MappedFaceFiles(g.app().pid()).count(desktop_face), 0u) << "loaded before any box";

  g.Click(10, 22);
  desk::KeyTap(g.x(), XK_a, ControlMask);
  desk::TypeText(g.x(), "x");
  Window box = 0;
  ASSERT_TRUE(g.WaitFor([&] {
    for (Window w : g.app().Windows())
      if (w != g.window() && desk::WindowViewable(g.x(), w)) box = w;
    return box != 0;
  }));
  EXPECT_TRUE(g.WaitFor([&] { return MappedFaceFiles(g.app().pid()).count(desktop_face) == 1; }))
      << "loaded:" << Listed(MappedFaceFiles(g.app().pid()));
  desk::KeyTap(g.x(), XK_Return);
  EXPECT_TRUE(g.WaitFor([&] { return !desk::WindowViewable(g.x(), box); }));
}

}  // namespace
}  // namespace guides
