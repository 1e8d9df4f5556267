// A guide's kept state: the values it writes, the file they go to, and every
// kind of file that must not be taken for a state. Runs without the toolkit
// started, as the programs read their state before it starts.
#include "shell/guide_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const ProgramHelp kRowGuide{
    "rowguide", "", "", {.extent = "height", .extent_min = 214, .extent_max = 768, .division = "rows", .colour = true}};
const ProgramHelp kColumnGuide{
    "colguide",
    "",
    "",
    {.extent = "width", .extent_min = 213, .extent_max = 1024, .division = "columns", .colour = true}};
const ProgramHelp kLineGuide{"lineguide", "", "", {.colour = true}};
const ProgramHelp kCentreGrid{"centregrid", "", ""};

// A state directory of the test's own, named by XDG_STATE_HOME while it lives.
class StateHome : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/guide-state-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    setenv("XDG_STATE_HOME", root_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_STATE_HOME");
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root_);
  }

  fs::path FileOf(const ProgramHelp& help) { return root_ / "screenguides" / (std::string(help.name) + ".conf"); }
  void Put(const ProgramHelp& help, const std::string& bytes) {
    fs::create_directories(FileOf(help).parent_path());
    std::ofstream(FileOf(help), std::ios::binary) << bytes;
    Touched(help);
  }
  // The toolkit keeps what it read of a settings file for the process, and
  // takes a file of the same size and time to be unchanged (Qt 6.8 did so
  // here for two writes within a millisecond). A program reads its state once;
  // this test reads many in one process, so each file it writes gets a time
  // of its own.
  void Touched(const ProgramHelp& help) {
    std::error_code ignored;
    fs::last_write_time(FileOf(help), fs::file_time_type::clock::now() + std::chrono::seconds(++writes_), ignored);
  }
  void Save(const ProgramHelp& help, const GuideState& state, std::FILE* err = stderr) {
    SaveGuideState(help, state, err);
    Touched(help);
  }
  std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }

  fs::path root_;
  int writes_ = 0;
};

// What a function printed to a stream of its own.
template <class Body>
std::string Printed(Body body) {
  std::FILE* f = std::tmpfile();
  body(f);
  std::rewind(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  std::fclose(f);
  return text;
}

int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

struct RoundTrip {
  const ProgramHelp* help;
  GuideState state;
};

// Every setting each guide has, at the ends of its range and off its defaults.
const RoundTrip kRoundTrips[] = {
    {&kRowGuide, {{-32768, 32767}, true, LineColour::kRed, 768, 9}},
    {&kRowGuide, {{0, 0}, false, LineColour::kBlue, 214, 0}},
    {&kRowGuide, {{1904, 1000}, true, LineColour::kBlue, 215, 2}},
    {&kColumnGuide, {{32767, -32768}, false, LineColour::kRed, 1024, 5}},
    {&kColumnGuide, {{7, 9}, true, LineColour::kBlue, 213, 0}},
    {&kLineGuide, {{-40, 1079}, true, LineColour::kRed, std::nullopt, std::nullopt}},
    {&kLineGuide, {{626, 505}, false, LineColour::kBlue, std::nullopt, std::nullopt}},
    {&kCentreGrid, {{-700, 3}, true, std::nullopt, std::nullopt, std::nullopt}},
    {&kCentreGrid, {{40, 10}, false, std::nullopt, std::nullopt, std::nullopt}},
};

TEST_F(StateHome, EverySettingOfEveryGuideComesBackThroughItsFile) {
  for (const RoundTrip& trip : kRoundTrips) {
    SCOPED_TRACE(trip.help->name + (" at " + std::to_string(trip.state.place.X)));
    EXPECT_EQ(Printed([&](std::FILE* err) { Save(*trip.help, trip.state, err); }), "");
    EXPECT_TRUE(fs::is_regular_file(FileOf(*trip.help)));
    std::optional<GuideState> back;
    EXPECT_EQ(Printed([&](std::FILE* err) { back = LoadGuideState(*trip.help, err); }), "");
    EXPECT_EQ(back, trip.state);
  }
  // One file per guide, nothing else beside them: no lock, no temporary file.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root_ / "screenguides")) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"centregrid.conf", "colguide.conf", "lineguide.conf", "rowguide.conf"}));
  // The folder, made by the guide, is the user's alone.
  EXPECT_EQ(fs::status(root_ / "screenguides").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(StateHome, TheDirectoryFollowsXdgStateHomeOrHome) {
  EXPECT_EQ(StatePath(kRowGuide), root_.string() + "/screenguides/rowguide.conf");
  setenv("HOME", "/home/someone", 1);
  for (const char* state : {"", "relative/state", "./state"}) {
    setenv("XDG_STATE_HOME", state, 1);
    EXPECT_EQ(StatePath(kLineGuide), "/home/someone/.local/state/screenguides/lineguide.conf") << state;
  }
  unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(StatePath(kCentreGrid), "/home/someone/.local/state/screenguides/centregrid.conf");
}

// The row guide's own file, whole, with one line changed or taken out.
std::string RowGuideFile(const std::string& replaced = "", const std::string& by = "") {
  std::string text = "[General]\ncolour=red\ndivisions=3\nextent=300\nleft=10\non_top=true\ntop=20\nversion=1\n";
  if (!replaced.empty()) text.replace(text.find(replaced), replaced.size(), by);
  return text;
}

struct BadState {
  const char* what;
  std::string bytes;   // the file's contents; empty with `make` for what is no plain file
  const char* reason;  // a part of the line's reason
};

TEST_F(StateHome, EveryBadStateIsOneLineNamingTheFileAndNoState) {
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919 + 13) % 256);
  std::string huge = RowGuideFile();
  huge.resize(64 * 1024 + 1, '#');
  const BadState kBad[] = {
      {"empty", "", "empty"},
      {"binary", binary, ""},
      {"NUL bytes", std::string("\0\0\0\0[General]\n", 15), ""},
      {"huge", huge, "64 KiB"},
      {"newer version", RowGuideFile("version=1", "version=2"), "newer version (2)"},
      {"no version", RowGuideFile("version=1\n", ""), "no version"},
      {"version zero", RowGuideFile("version=1", "version=0"), "version"},
      {"extent under its range", RowGuideFile("extent=300", "extent=213"), "extent"},
      {"extent over its range", RowGuideFile("extent=300", "extent=769"), "extent"},
      {"extent in hexadecimal", RowGuideFile("extent=300", "extent=0x12c"), "extent"},
      {"extent with a space", RowGuideFile("extent=300", "extent=300 1"), "extent"},
      {"extent a list", RowGuideFile("extent=300", "extent=300,301"), "extent"},
      {"divisions one", RowGuideFile("divisions=3", "divisions=1"), "divisions"},
      {"divisions ten", RowGuideFile("divisions=3", "divisions=10"), "divisions"},
      {"left out of the X range", RowGuideFile("left=10", "left=32768"), "left"},
      {"top out of int", RowGuideFile("top=20", "top=-99999999999999999999"), "top"},
      {"no top", RowGuideFile("top=20\n", ""), "no top"},
      {"colour green", RowGuideFile("colour=red", "colour=green"), "colour"},
      {"on_top yes", RowGuideFile("on_top=true", "on_top=yes"), "on_top"},
      {"values in another group", "[Other]\nversion=1\n", "no version"},
  };
  for (const BadState& bad : kBad) {
    SCOPED_TRACE(bad.what);
    Put(kRowGuide, bad.bytes);
    std::optional<GuideState> state;
    const std::string line = Printed([&](std::FILE* err) { state = LoadGuideState(kRowGuide, err); });
    EXPECT_FALSE(state);
    EXPECT_EQ(Lines(line), 1) << line;
    EXPECT_EQ(line.back(), '\n');
    EXPECT_NE(line.find("rowguide: not restored from \"" + FileOf(kRowGuide).string() + "\""), std::string::npos)
        << line;
    EXPECT_NE(line.find(bad.reason), std::string::npos) << line;
    EXPECT_NE(line.find("opens as designed"), std::string::npos) << line;
    EXPECT_EQ(Contents(FileOf(kRowGuide)), bad.bytes) << "the file was changed by reading it";
  }
}

// A cut anywhere before the last line's end loses the version, which is
// written last, or leaves a value that is no longer whole.
TEST_F(StateHome, AStateCutShortAnywhereIsRefused) {
  const GuideState state{{1234, 567}, true, LineColour::kRed, 701, 7};
  Save(kRowGuide, state);
  const std::string whole = Contents(FileOf(kRowGuide));
  ASSERT_EQ(whole.substr(whole.size() - 10), "version=1\n");
  for (std::size_t length = 0; length + 1 < whole.size(); ++length) {
    Put(kRowGuide, whole.substr(0, length));
    std::optional<GuideState> back;
    const std::string line = Printed([&](std::FILE* err) { back = LoadGuideState(kRowGuide, err); });
    EXPECT_FALSE(back) << "cut at " << length << ": " << whole.substr(0, length);
    EXPECT_EQ(Lines(line), 1) << "cut at " << length;
  }
  Put(kRowGuide, whole.substr(0, whole.size() - 1));  // only the last line's end gone
  EXPECT_EQ(LoadGuideState(kRowGuide), state);
}

TEST_F(StateHome, WhatIsNoFileIsNotRead) {
  fs::create_directories(FileOf(kCentreGrid).parent_path());
  // A pipe would hold the start forever if it were opened; a folder cannot be read.
  ASSERT_EQ(mkfifo(FileOf(kCentreGrid).c_str(), 0600), 0);
  fs::create_directory(FileOf(kLineGuide));
  for (const ProgramHelp* help : {&kCentreGrid, &kLineGuide, &kColumnGuide}) {
    SCOPED_TRACE(help->name);
    std::optional<GuideState> state;
    const std::string line = Printed([&](std::FILE* err) { state = LoadGuideState(*help, err); });
    EXPECT_FALSE(state);
    EXPECT_EQ(Lines(line), 1) << line;
    EXPECT_NE(line.find(FileOf(*help).string()), std::string::npos) << line;
  }
  EXPECT_NE(Printed([&](std::FILE* err) { LoadGuideState(kColumnGuide, err); }).find("there is none"),
            std::string::npos);
}

TEST_F(StateHome, TheFileNameShowsItsControlCharactersAsEscapes) {
  const fs::path odd = root_ / "a\x1b[2Jb\nc";
  setenv("XDG_STATE_HOME", odd.c_str(), 1);
  const std::string line = Printed([&](std::FILE* err) { LoadGuideState(kRowGuide, err); });
  EXPECT_EQ(Lines(line), 1) << line;
  EXPECT_NE(line.find("a\\x1b[2Jb\\x0ac/screenguides/rowguide.conf"), std::string::npos) << line;
  EXPECT_EQ(line.find('\x1b'), std::string::npos);
}

TEST_F(StateHome, AFolderThatCannotBeMadeIsOneLineAndLeavesNothing) {
  // A file where the state folder should be.
  std::ofstream(root_ / "screenguides") << "not a folder";
  const std::string line = Printed([&](std::FILE* err) { SaveGuideState(kRowGuide, kRoundTrips[0].state, err); });
  EXPECT_EQ(Lines(line), 1) << line;
  EXPECT_NE(line.find("rowguide: the window's state could not be saved to \"" + FileOf(kRowGuide).string()),
            std::string::npos)
      << line;
  EXPECT_EQ(Contents(root_ / "screenguides"), "not a folder");
}

TEST_F(StateHome, AFolderThatCannotBeWrittenIsOneLineAndKeepsTheOldState) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder (the desktop test covers a read-only mount)";
  Save(kLineGuide, kRoundTrips[5].state);
  const std::string before = Contents(FileOf(kLineGuide));
  fs::permissions(FileOf(kLineGuide).parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
  const std::string line = Printed([&](std::FILE* err) { SaveGuideState(kLineGuide, kRoundTrips[6].state, err); });
  EXPECT_EQ(Lines(line), 1) << line;
  EXPECT_EQ(Contents(FileOf(kLineGuide)), before);
}

// Writers racing each other and a reader that reads all along: every read is
// a whole state one of them wrote, and so is what is left at the end.
TEST_F(StateHome, GuidesClosingAtOnceLeaveOneWholeState) {
  SaveGuideState(kRowGuide, kRoundTrips[1].state);
  std::vector<GuideState> written;
  for (int w = 0; w < 6; ++w) written.push_back({{w * 100, w}, w % 2 == 0, LineColour::kRed, 300 + w, w % 8 + 2});
  written.push_back(kRoundTrips[1].state);
  std::vector<pid_t> writers;
  for (int w = 0; w < 6; ++w) {
    const pid_t pid = fork();
    if (pid == 0) {
      for (int i = 0; i < 40; ++i) SaveGuideState(kRowGuide, written[w]);
      _exit(0);
    }
    writers.push_back(pid);
  }
  int reads = 0, whole = 0;
  for (bool running = true; running; ++reads) {
    running = false;
    for (const pid_t pid : writers) running |= waitpid(pid, nullptr, WNOHANG) == 0;
    std::optional<GuideState> state;
    const std::string line = Printed([&](std::FILE* err) { state = LoadGuideState(kRowGuide, err); });
    EXPECT_EQ(line, "") << "after " << reads << " reads";
    if (state && std::find(written.begin(), written.end(), *state) != written.end()) ++whole;
  }
  for (const pid_t pid : writers) waitpid(pid, nullptr, 0);
  EXPECT_EQ(whole, reads);
  Touched(kRowGuide);
  const std::optional<GuideState> last = LoadGuideState(kRowGuide);
  ASSERT_TRUE(last);
  EXPECT_NE(std::find(written.begin(), written.begin() + 6, *last), written.begin() + 6);
  EXPECT_EQ(std::distance(fs::directory_iterator(FileOf(kRowGuide).parent_path()), fs::directory_iterator()), 1);
}

TEST(SavedState, TheOptionsGivenWinOverIt) {
  const GuideState saved{{5, 6}, false, LineColour::kRed, 500, 4};
  StartOptions asked;
  EXPECT_EQ(WithSavedState(asked, saved).extent, 500);
  EXPECT_EQ(WithSavedState(asked, saved).divisions, 4);
  EXPECT_EQ(WithSavedState(asked, saved).colour, LineColour::kRed);
  EXPECT_FALSE(WithSavedState(asked, saved).on_top);
  asked = {.on_top = true, .colour = LineColour::kBlue, .extent = 214, .divisions = 9};
  const StartOptions both = WithSavedState(asked, saved);
  EXPECT_TRUE(both.on_top);
  EXPECT_EQ(both.colour, LineColour::kBlue);
  EXPECT_EQ(both.extent, 214);
  EXPECT_EQ(both.divisions, 9);
  // Lines never divided are not divided again.
  EXPECT_FALSE(WithSavedState({}, {{0, 0}, true, LineColour::kBlue, 300, 0}).divisions);
  EXPECT_TRUE(WithSavedState({}, {{0, 0}, true, LineColour::kBlue, 300, 0}).on_top);
}

}  // namespace
