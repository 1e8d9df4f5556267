// Start-up as launchers and shells may hand it over: standard streams closed,
// few descriptors or little memory, a display name no terminal should obey.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

// The row guide started by `sh -c SCRIPT`, where SCRIPT ends in `exec "$0"`:
// the guide keeps the shell's process, so its window carries the pid we know.
desk::App StartThroughShell(desk::XSession& x, const std::string& script,
                            const std::map<std::string, std::string>& environment = {}) {
  return desk::App(x, "/bin/sh", {"-c", script, ROWGUIDE_BINARY}, environment);
}

// The lines a program wrote, blank ones left out.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// Whether the window's striped strip (41 pixels wide down its left edge) has
// been painted: both stripe colours show in it.
bool StripPainted(desk::XSession& x, Window w) {
  const std::optional<desk::Rect> g = desk::RootGeometry(x, w);
  if (!g) return false;
  const desk::Image strip = desk::Screenshot(x, {g->x, g->y, 41, g->height});
  return strip.Count(desk::Rgb{255, 255, 0}) > 500 && strip.Count(desk::Rgb{0, 0, 128}) > 500;
}

// What a start came to within a few seconds: a window that shows its
// stripes, or an end with a status.
struct Outcome {
  bool painted = false;
  desk::ExitStatus status;
  std::string said;
};

Outcome Await(desk::XSession& x, desk::App& app) {
  Outcome o;
  const Window w = app.WaitForWindow(desk::Duration(8000));
  if (w != 0) o.painted = desk::WaitUntil([&] { return StripPainted(x, w); }, desk::Duration(5000));
  if (o.painted && app.Running()) return o;
  o.status = app.WaitExit(desk::Duration(w != 0 ? 1000 : 100));
  o.said = app.Stderr();
  return o;
}

// The one sound end when no window can be had: one line that names the
// program, and a failure status.
::testing::AssertionResult ShowsItsWindowOrSaysWhyInOneLine(const Outcome& o) {
  if (o.painted) return ::testing::AssertionSuccess();
  const std::vector<std::string> lines = LinesOf(o.said);
  if (o.status.kind == desk::ExitStatus::Kind::kExited && o.status.code != 0 && lines.size() == 1 &&
      lines[0].starts_with("rowguide: "))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no painted window, and " << o.status << " with " << lines.size()
                                       << " lines:\n"
                                       << o.said;
}

// The start-up warning that is held back while the toolkit starts and
// written out after it: one a launcher's bare environment brings.
const std::map<std::string, std::string> kWithAStartUpWarning = {{"XDG_RUNTIME_DIR", ""}};

struct ClosedStreams {
  const char* name;
  const char* script;
};
void PrintTo(const ClosedStreams& c, std::ostream* os) { *os << c.script; }

class StartedWithClosedStreams : public ::testing::TestWithParam<ClosedStreams> {};

// With a descriptor of 0 to 2 closed, the toolkit's first files would take
// its number; its warning would then go to whatever took descriptor 2. Twelve
// starts at once, since which file wins the number is a race.
TEST_P(StartedWithClosedStreams, ShowsItsWindowEveryTime) {
  desk::XSession x(1920, 1080, false);
  std::vector<desk::App> apps;
  for (int i = 0; i < 12; ++i) apps.push_back(StartThroughShell(x, GetParam().script, kWithAStartUpWarning));
  int shown = 0;
  desk::WaitUntil(
      [&] {
        shown = 0;
        for (desk::App& app : apps) shown += !app.Windows().empty();
        return shown == 12;
      },
      desk::Duration(8000));
  EXPECT_EQ(shown, 12);
  for (desk::App& app : apps) EXPECT_TRUE(app.Running()) << app.Describe();
}

INSTANTIATE_TEST_SUITE_P(EachStream, StartedWithClosedStreams,
                         ::testing::Values(ClosedStreams{"StandardError", "exec \"$0\" 2>&-"},
                                           ClosedStreams{"StandardOutput", "exec \"$0\" >&-"},
                                           ClosedStreams{"StandardInput", "exec \"$0\" <&-"},
                                           ClosedStreams{"AllThree", "exec \"$0\" <&- >&- 2>&-"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Limit {
  const char* name;
  const char* script;
  int starts;  // several where the toolkit's threads may start in another order each time
};
void PrintTo(const Limit& l, std::ostream* os) { *os << l.script; }

class StartedUnderALimit : public ::testing::TestWithParam<Limit> {};

// Under one limit every start comes to the same end: a working window each
// time, or one line each time, never one or the other by chance.
TEST_P(StartedUnderALimit, ShowsAWorkingWindowOrEndsWithOneLineTheSameEveryTime) {
#ifdef DESK_SANITIZED_BUILD
  // The sanitizers' runtime reserves terabytes of shadow address space and
  // opens descriptors of its own before the program's first line runs.
  GTEST_SKIP() << "the sanitizers' own runtime does not start under these limits";
#endif
  desk::XSession x(1920, 1080, false);
  int painted = 0;
  // One after another: windows started at once would cover each other.
  for (int i = 0; i < GetParam().starts; ++i) {
    desk::App app = StartThroughShell(x, GetParam().script);
    const Outcome o = Await(x, app);
    EXPECT_TRUE(ShowsItsWindowOrSaysWhyInOneLine(o)) << "start " << i + 1;
    painted += o.painted;
  }
  EXPECT_TRUE(painted == 0 || painted == GetParam().starts)
      << painted << " of " << GetParam().starts << " starts showed a working window";
}

INSTANTIATE_TEST_SUITE_P(EachLimit, StartedUnderALimit,
                         ::testing::Values(Limit{"Memory80000KiB", "ulimit -v 80000; exec \"$0\"", 12},
                                           Limit{"Memory200000KiB", "ulimit -v 200000; exec \"$0\"", 12},
                                           Limit{"Memory260000KiB", "ulimit -v 260000; exec \"$0\"", 12},
                                           Limit{"FourDescriptors", "ulimit -n 4; exec \"$0\"", 1},
                                           Limit{"SixDescriptors", "ulimit -n 6; exec \"$0\"", 1},
                                           Limit{"EightDescriptors", "ulimit -n 8; exec \"$0\"", 1},
                                           Limit{"TwelveDescriptors", "ulimit -n 12; exec \"$0\"", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A soft limit is the program's to raise: under one alone, the window works.
TEST(StartedUnderASoftLimit, OfEightDescriptorsShowsAPaintedWindow) {
  desk::XSession x(1920, 1080, false);
  desk::App app = StartThroughShell(x, "ulimit -Sn 8; exec \"$0\"");
  const Outcome o = Await(x, app);
  EXPECT_TRUE(o.painted) << o.status << "\n" << o.said;
}

// A display name is outside input: what the message quotes of it must not
// reach the terminal as its own control sequences.
TEST(StartedOnAnUnreachableDisplay, ShowsTheDisplaysNameWithItsControlCharactersEscaped) {
  desk::XSession x(1920, 1080, false);
  desk::App app(x, ROWGUIDE_BINARY, {}, {{"DISPLAY", ":97\x1b]0;owned\x07\x1b[2J\r\xc2\x9b\x9b\xc3\xa9"}});
  EXPECT_TRUE(app.WaitExit(desk::Duration(8000)).exited(1)) << app.Describe();
  const std::vector<std::string> lines = LinesOf(app.Stderr());
  ASSERT_EQ(lines.size(), 1u) << app.Stderr();
  EXPECT_NE(lines[0].find(R"(":97\x1b]0;owned\x07\x1b[2J\x0d\u{9b}\x9b)"
                          "\xc3\xa9\""),
            std::string::npos)
      << lines[0];
  // Nothing a terminal obeys is left: no C0 control but the newline, no C1
  // control, raw or in UTF-8 (an é stays as it is).
  const std::string said = app.Stderr();
  for (std::size_t i = 0; i < said.size(); ++i) {
    const auto c = static_cast<unsigned char>(said[i]);
    EXPECT_TRUE(c == '\n' || (c >= 0x20 && c != 0x7F)) << "byte " << int(c) << " at " << i;
    EXPECT_FALSE(c == 0xC2 && i + 1 < said.size() && static_cast<unsigned char>(said[i + 1]) < 0xA0) << i;
    EXPECT_FALSE(c >= 0x80 && c < 0xA0 && (i == 0 || static_cast<unsigned char>(said[i - 1]) < 0xC2)) << i;
  }
}

}  // namespace
