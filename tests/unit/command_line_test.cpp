// The command line: read in process, and answered by each built program on a
// machine with no display at all.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "guide_programs.h"
#include "harness/process.h"
#include "shell/command_line.h"

namespace built {
void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }
}  // namespace built

namespace {

const ProgramHelp kDemo{"demo", "Demo: a program for the tests", "First line of use.\nSecond line of use."};

struct Answer {
  std::optional<int> status;
  std::string out, err;
};

Answer Ask(std::vector<const char*> args) {
  args.insert(args.begin(), "/usr/bin/demo");
  char* out_text = nullptr;
  char* err_text = nullptr;
  std::size_t out_size = 0, err_size = 0;
  std::FILE* out = open_memstream(&out_text, &out_size);
  std::FILE* err = open_memstream(&err_text, &err_size);
  Answer a;
  a.status = AnswerCommandLine(static_cast<int>(args.size()), args.data(), kDemo, out, err);
  std::fclose(out);
  std::fclose(err);
  a.out.assign(out_text, out_size);
  a.err.assign(err_text, err_size);
  std::free(out_text);
  std::free(err_text);
  return a;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(CommandLine, NoArgumentsStartsTheWindow) {
  const Answer a = Ask({});
  EXPECT_FALSE(a.status.has_value());
  EXPECT_EQ(a.out, "");
  EXPECT_EQ(a.err, "");
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
  struct Case {
    std::vector<const char*> args;
    std::vector<std::string> expected_parts;
  };
  const std::vector<Case> cases = {
      {{"--help"}, {"Usage: demo [--help | --version]\nDemo: a program for the tests.\n\nFirst line of use.\n"
                    "Second line of use.\n", "--version", "-display and -geometry", "See demo(1)."}},
      {{"-h"}, {"Usage: demo [--help | --version]\n"}},
      {{"--help", "--no-such-option"}, {"Usage: demo"}},  // the first argument decides
      {{"--version"}, {std::string("demo (Screen guides) ") + built::kVersion + "\n", "MIT"}},
  };
  for (const Case& c : cases) {
    const Answer a = Ask(c.args);
    SCOPED_TRACE(c.args[0]);
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.err, "");
    for (const std::string& part : c.expected_parts) EXPECT_NE(a.out.find(part), std::string::npos) << a.out;
  }
}

TEST(CommandLine, AnythingElseIsRefusedWithTheUsageOnStandardError) {
  struct Case {
    std::vector<const char*> args;
    std::string first_line;
  };
  const std::vector<Case> cases = {
      {{"--bogus"}, "demo: unknown option '--bogus'"},
      {{"-x", "--help"}, "demo: unknown option '-x'"},
      {{"--helpme"}, "demo: unknown option '--helpme'"},
      {{"notes.txt"}, "demo: unexpected argument 'notes.txt': it opens no files"},
      {{"-"}, "demo: unexpected argument '-': it opens no files"},
      {{""}, "demo: unexpected argument '': it opens no files"},
      // The toolkit's own options, in each of the forms it takes them.
      {{"-display", ":1"}, "demo: the toolkit option '-display' is not taken"},
      {{"--geometry", "100x100"}, "demo: the toolkit option '--geometry' is not taken"},
      {{"-style=fusion"}, "demo: the toolkit option '-style=fusion' is not taken"},
      {{"-reverse"}, "demo: the toolkit option '-reverse' is not taken"},
      // What reaches a terminal never carries its control characters.
      {{"\x1b]0;owned\x07"}, "demo: unexpected argument '\\x1b]0;owned\\x07': it opens no files"},
  };
  for (const Case& c : cases) {
    const Answer a = Ask(c.args);
    SCOPED_TRACE(c.first_line);
    EXPECT_EQ(a.status, 2);
    EXPECT_EQ(a.out, "");
    const std::vector<std::string> lines = Lines(a.err);
    ASSERT_EQ(lines.size(), 3u) << a.err;
    EXPECT_EQ(lines[0].substr(0, c.first_line.size()), c.first_line);
    EXPECT_EQ(lines[1], "Usage: demo [--help | --version]");
    EXPECT_EQ(lines[2], "Try 'demo --help' for more.");
  }
}

TEST(CommandLine, AnAnswerThatCannotBeWrittenFails) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    char* err_text = nullptr;
    std::size_t err_size = 0;
    std::FILE* err = open_memstream(&err_text, &err_size);
    const char* argv[] = {"demo", option};
    const std::optional<int> status = AnswerCommandLine(2, argv, kDemo, full, err);
    std::fclose(full);
    std::fclose(err);
    const std::string message(err_text, err_size);
    std::free(err_text);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(message.rfind("demo: could not write the ", 0), 0u) << message;
    EXPECT_NE(message.find("No space left on device"), std::string::npos) << message;
  }
}

// ---- each built program, with no display anywhere ---------------------------

struct Finished {
  int wait_status = -1;
  std::string out, err;
};

Finished RunWithoutDisplay(const std::string& binary, const std::vector<std::string>& args) {
  const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) /
                                    ("command-line-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  desk::detail::SpawnOptions o;
  o.argv = {binary};
  o.argv.insert(o.argv.end(), args.begin(), args.end());
  o.env = desk::detail::EnvironmentWith({}, {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM"});
  o.stdout_path = (dir / "out").string();
  o.stderr_path = (dir / "err").string();
  Finished r;
  const pid_t pid = desk::detail::Spawn(o);
  r.wait_status = desk::detail::WaitPid(pid, desk::Duration(20000)).value_or(-1);
  if (r.wait_status < 0) desk::detail::Terminate(pid, desk::Duration(1000));
  auto slurp = [](const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  r.out = slurp(dir / "out");
  r.err = slurp(dir / "err");
  std::filesystem::remove_all(dir);
  return r;
}

bool ExitedWith(const Finished& r, int code) { return r.wait_status >= 0 && WIFEXITED(r.wait_status) && WEXITSTATUS(r.wait_status) == code; }

class ProgramCommandLine : public testing::TestWithParam<built::Program> {};

TEST_P(ProgramCommandLine, HelpSaysWhatItIsAndFitsATerminal) {
  const built::Program& p = GetParam();
  const Finished r = RunWithoutDisplay(p.binary, {"--help"});
  ASSERT_TRUE(ExitedWith(r, 0)) << desk::detail::DescribeWaitStatus(r.wait_status) << "\n" << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_GE(lines.size(), 10u) << r.out;
  EXPECT_EQ(lines[0], std::string("Usage: ") + p.name + " [--help | --version]");
  EXPECT_NE(r.out.find("striped strip"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("red cross closes it"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(std::string("See ") + p.name + "(1)."), std::string::npos) << r.out;
  for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;
}

TEST_P(ProgramCommandLine, VersionAndRefusals) {
  const built::Program& p = GetParam();
  const Finished version = RunWithoutDisplay(p.binary, {"--version"});
  EXPECT_TRUE(ExitedWith(version, 0)) << desk::detail::DescribeWaitStatus(version.wait_status) << "\n" << version.err;
  EXPECT_EQ(version.out.substr(0, version.out.find('\n')), std::string(p.name) + " (Screen guides) " + built::kVersion);

  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"--bogus"}, {"-geometry", "9x9"}}) {
    const Finished r = RunWithoutDisplay(p.binary, args);
    SCOPED_TRACE(args[0]);
    EXPECT_TRUE(ExitedWith(r, 2)) << desk::detail::DescribeWaitStatus(r.wait_status) << "\n" << r.err;
    EXPECT_EQ(r.out, "");
    const std::vector<std::string> lines = Lines(r.err);
    ASSERT_EQ(lines.size(), 3u) << r.err;
    EXPECT_EQ(lines[0].rfind(std::string(p.name) + ": ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(args[0]), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], std::string("Usage: ") + p.name + " [--help | --version]");
  }
}

INSTANTIATE_TEST_SUITE_P(Built, ProgramCommandLine, testing::ValuesIn(built::kPrograms),
                         [](const testing::TestParamInfo<built::Program>& info) { return std::string(info.param.name); });

}  // namespace
