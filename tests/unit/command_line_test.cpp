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
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Program. A failing parameterised test then shows the program's name instead of a dump of the
// parameter's bytes.
void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }
}  // namespace built

namespace {

// Sets none of the fields that kRuler fills in its last braces, so it stands for a guide without
// extent, division or colour choice. The refusal cases below rely on that: `--height`, `--rows`
// and `--colour` are all turned down for it.
const ProgramHelp kDemo{"demo", "Demo: a program for the tests", "First line of use.\nSecond line of use."};
// A guide with everything: an extent, a division and colour chips.
const ProgramHelp kRuler{
    "ruler",
    "Ruler: a guide for the tests",
    "Use.",
    {.extent = "height", .extent_min = 214, .extent_max = 768, .division = "rows", .colour = true}};

// One in-process run of the command line: what it returned, what it wrote to each stream and what
// it asked of the window.
struct Answer {
  // Empty means that the program should go on and start its window; a number is the exit status to
  // end with at once.
  std::optional<int> status;
  std::string out, err;
  StartOptions asked;
};

// Takes the arguments without the program name and puts a full path in front, as a shell might.
// The expected messages begin with plain "demo:", so a change that printed the whole of argv[0]
// would fail. The list is taken by value because the insertion changes it.
Answer Ask(std::vector<const char*> args, const ProgramHelp& help = kDemo) {
  args.insert(args.begin(), "/usr/bin/demo");
  char* out_text = nullptr;
  char* err_text = nullptr;
  std::size_t out_size = 0, err_size = 0;
  // Both streams write into memory that grows as needed. The text pointer and size are dependable
  // after a flush or close, which is why nothing reads them until both streams are closed.
  std::FILE* out = open_memstream(&out_text, &out_size);
  std::FILE* err = open_memstream(&err_text, &err_size);
  Answer a;
  a.status = AnswerCommandLine(static_cast<int>(args.size()), args.data(), help, a.asked, out, err);
  std::fclose(out);
  std::fclose(err);
  // Copying by size rather than up to a terminator keeps a stray zero byte in the output visible
  // to the comparisons.
  a.out.assign(out_text, out_size);
  a.err.assign(err_text, err_size);
  // A buffer made by open_memstream belongs to the caller once the stream is closed, so it is
  // freed here, after the copy.
  std::free(out_text);
  std::free(err_text);
  return a;
}

// Splits at newlines and drops them. A final newline adds no empty entry, so "a\nb\n" gives two
// lines, and empty text gives none. The line counts checked below depend on this.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Uses kRuler because it takes every kind of option, so each field that stays empty is one that
// could have been set.
TEST(CommandLine, NoArgumentsStartsTheWindow) {
  const Answer a = Ask({}, kRuler);
  EXPECT_FALSE(a.status.has_value());
  EXPECT_EQ(a.out, "");
  EXPECT_EQ(a.err, "");
  EXPECT_FALSE(a.asked.at.has_value());
  EXPECT_FALSE(a.asked.on_top);
  EXPECT_FALSE(a.asked.colour.has_value());
  EXPECT_FALSE(a.asked.extent.has_value());
  EXPECT_FALSE(a.asked.divisions.has_value());
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
  struct Case {
    std::vector<const char*> args;
    std::vector<std::string> expected_parts;
  };
  // Each expected part is looked for anywhere in the output, so these cases fix the wording but
  // not the order of the parts or the text between them.
  const std::vector<Case> cases = {
      {{"--help"},
       {"Usage: demo [OPTION]...\nDemo: a program for the tests.\n\nFirst line of use.\n"
        "Second line of use.\n",
        "--version", "-display and -geometry", "See demo(1)."}},
      {{"-h"}, {"Usage: demo [OPTION]...\n"}},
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
  // The literal with the lone byte is split in two because a hex escape takes in as many hex
  // digits as follow: joined up, `\x9b2` would be read as a single, too large character.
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
      // Nor a byte that is no UTF-8 (a lone 0x9b is an 8-bit terminal's CSI),
      // a C1 control, or a direction override that would turn the line round.
      {{"a\x9b"
        "2Jb"},
       "demo: unexpected argument 'a\\x9b2Jb': it opens no files"},
      {{"a\u009b"
        "2Jb"},
       "demo: unexpected argument 'a\\u{9b}2Jb': it opens no files"},
      {{"txt.\u202eexe"}, "demo: unexpected argument 'txt.\\u{202e}exe': it opens no files"},
  };
  for (const Case& c : cases) {
    const Answer a = Ask(c.args);
    SCOPED_TRACE(c.first_line);
    EXPECT_EQ(a.status, 2);
    EXPECT_EQ(a.out, "");
    const std::vector<std::string> lines = Lines(a.err);
    // Has to stop the test on a mismatch, since the lines are indexed next.
    ASSERT_EQ(lines.size(), 3u) << a.err;
    // Compares just the beginning, as the first line may go on after the part given in the case.
    EXPECT_EQ(lines[0].substr(0, c.first_line.size()), c.first_line);
    EXPECT_EQ(lines[1], "Usage: demo [OPTION]...");
    EXPECT_EQ(lines[2], "Try 'demo --help' for more.");
  }
}

// What a start asked for, compared whole.
struct Asked {
  // A pair brings its own comparison, which the defaulted operator below needs for each member.
  std::optional<std::pair<int, int>> at;
  bool on_top = false;
  std::optional<LineColour> colour;
  std::optional<int> extent, divisions;
  friend bool operator==(const Asked&, const Asked&) = default;
};

// Copies the start options into the comparable form. The position is copied only when there is
// one, because reading through an empty optional is undefined.
Asked AskedOf(const StartOptions& o) {
  Asked a{.on_top = o.on_top, .colour = o.colour, .extent = o.extent, .divisions = o.divisions};
  if (o.at) a.at = std::pair(o.at->x, o.at->y);
  return a;
}

// GoogleTest uses this to print both sides of a failed comparison. An absent value shows as a
// dash, so `--at 10,20` alone gives "{at 10,20, on_top 0, colour -, extent -, divisions -}".
std::ostream& operator<<(std::ostream& os, const Asked& a) {
  os << "{at ";
  if (a.at)
    os << a.at->first << "," << a.at->second;
  else
    os << "-";
  // The brackets round each choice are needed: `<<` binds tighter than `?:`, so without them the
  // condition itself would be written to the stream.
  os << ", on_top " << a.on_top << ", colour " << (a.colour ? (*a.colour == LineColour::kRed ? "red" : "blue") : "-")
     << ", extent " << (a.extent ? std::to_string(*a.extent) : "-") << ", divisions "
     << (a.divisions ? std::to_string(*a.divisions) : "-") << "}";
  return os;
}

// Each case names just the fields it expects to be set. The rest keep their defaults, and as the
// whole struct is compared, an option that also changed some other field would fail.
TEST(CommandLine, GoodOptionsAskForTheStart) {
  struct Case {
    std::vector<const char*> args;
    Asked asked;
  };
  // Includes both ends of each range: 214 and 768 for the height, 2 and 9 for the rows, -32768 and
  // 32767 for a coordinate. The separate argument "-32768,32767" also shows that a value may begin
  // with a minus sign without being taken for an option.
  const std::vector<Case> cases = {
      {{"--at", "10,20"}, {.at = std::pair(10, 20)}},
      {{"--at=-5,-7"}, {.at = std::pair(-5, -7)}},
      {{"--at", "-32768,32767"}, {.at = std::pair(-32768, 32767)}},
      {{"--at=+3,007"}, {.at = std::pair(3, 7)}},
      {{"--on-top"}, {.on_top = true}},
      {{"--colour", "red"}, {.colour = LineColour::kRed}},
      {{"--colour=blue"}, {.colour = LineColour::kBlue}},
      {{"--color", "Red"}, {.colour = LineColour::kRed}},
      {{"--color=BLUE"}, {.colour = LineColour::kBlue}},
      {{"--height", "214"}, {.extent = 214}},
      {{"--height=768"}, {.extent = 768}},
      {{"--rows", "2"}, {.divisions = 2}},
      {{"--rows=9"}, {.divisions = 9}},
      // The last of a repeated option counts.
      {{"--height", "300", "--height=400", "--colour", "red", "--colour", "blue"},
       {.colour = LineColour::kBlue, .extent = 400}},
      {{"--rows", "3", "--at", "0,0", "--on-top", "--height", "500", "--colour=red"},
       {.at = std::pair(0, 0), .on_top = true, .colour = LineColour::kRed, .extent = 500, .divisions = 3}},
  };
  for (const Case& c : cases) {
    const Answer a = Ask(c.args, kRuler);
    SCOPED_TRACE(c.args[0]);
    EXPECT_FALSE(a.status.has_value()) << a.err;
    EXPECT_EQ(a.out, "");
    EXPECT_EQ(a.err, "");
    EXPECT_EQ(AskedOf(a.asked), c.asked);
  }
}

// A bad value, a missing one, or an option this guide does not take: one
// line that names the option and what it takes, and status 2.
TEST(CommandLine, BadOptionsEndWithOneLineNamingTheOption) {
  struct Case {
    std::vector<const char*> args;
    const ProgramHelp& help;
    std::string line;
  };
  // Common beginnings of the refusals; each case adds the refused value in quotes, with control
  // characters escaped.
  const std::string kHeight = "ruler: --height must be a whole number from 214 to 768, not ";
  const std::string kRows = "ruler: --rows must be a whole number from 2 to 9, not ";
  const std::string kAt = "ruler: --at must be X,Y, two whole numbers from -32768 to 32767, not ";
  // The value 4294967596 matters because cutting it to 32 bits leaves 300, which lies within 214
  // to 768 and would be accepted. In `--height --rows` the second word is taken as the value, not
  // as the next option. A message repeats the spelling that was typed, so `--color=` is answered
  // with "--color".
  const std::vector<Case> cases = {
      {{"--height", "213"}, kRuler, kHeight + "\"213\""},
      {{"--height=769"}, kRuler, kHeight + "\"769\""},
      {{"--height", "9000"}, kRuler, kHeight + "\"9000\""},
      {{"--height", "-300"}, kRuler, kHeight + "\"-300\""},
      {{"--height", "99999999999999999999"}, kRuler, kHeight + "\"99999999999999999999\""},
      {{"--height", "4294967596"}, kRuler, kHeight + "\"4294967596\""},  // 300 beyond 2^32
      {{"--height=abc"}, kRuler, kHeight + "\"abc\""},
      {{"--height="}, kRuler, kHeight + "\"\""},
      {{"--height", " 300"}, kRuler, kHeight + "\" 300\""},
      {{"--height", "300 "}, kRuler, kHeight + "\"300 \""},
      {{"--height", "3e2"}, kRuler, kHeight + "\"3e2\""},
      {{"--height", "0x12c"}, kRuler, kHeight + "\"0x12c\""},
      {{"--height", "--rows"}, kRuler, kHeight + "\"--rows\""},
      {{"--height=\x1b[2J"}, kRuler, kHeight + "\"\\x1b[2J\""},
      {{"--height"}, kRuler, "ruler: --height needs a whole number from 214 to 768"},
      {{"--rows", "1"}, kRuler, kRows + "\"1\""},
      {{"--rows=10"}, kRuler, kRows + "\"10\""},
      {{"--rows", "three"}, kRuler, kRows + "\"three\""},
      {{"--rows"}, kRuler, "ruler: --rows needs a whole number from 2 to 9"},
      {{"--at", "10"}, kRuler, kAt + "\"10\""},
      {{"--at=1,2,3"}, kRuler, kAt + "\"1,2,3\""},
      {{"--at", "a,b"}, kRuler, kAt + "\"a,b\""},
      {{"--at", "1,"}, kRuler, kAt + "\"1,\""},
      {{"--at", ",1"}, kRuler, kAt + "\",1\""},
      {{"--at", "10x20"}, kRuler, kAt + "\"10x20\""},
      {{"--at", "32768,0"}, kRuler, kAt + "\"32768,0\""},
      {{"--at", "0,-32769"}, kRuler, kAt + "\"0,-32769\""},
      {{"--at"}, kRuler, "ruler: --at needs X,Y, two whole numbers from -32768 to 32767"},
      {{"--colour", "green"}, kRuler, "ruler: --colour must be red or blue, not \"green\""},
      {{"--color="}, kRuler, "ruler: --color must be red or blue, not \"\""},
      {{"--colour"}, kRuler, "ruler: --colour needs red or blue"},
      {{"--on-top=yes"}, kRuler, "ruler: --on-top takes no value, not \"yes\""},
      // Another guide's options.
      {{"--width", "300"}, kRuler, "ruler: --width is not taken: this guide sets its height (--height N)"},
      {{"--columns=3"}, kRuler, "ruler: --columns is not taken: this guide divides into rows (--rows N)"},
      {{"--height", "300"}, kDemo, "demo: --height is not taken: this guide has no height to set"},
      {{"--rows", "3"}, kDemo, "demo: --rows is not taken: this guide has no rows to set"},
      {{"--colour", "red"}, kDemo, "demo: --colour is not taken: this guide's colours are fixed"},
      // Read in order: a refusal before --help stands.
      {{"--height", "9000", "--help"}, kRuler, kHeight + "\"9000\""},
      {{"--on-top", "--rows", "0", "--height", "300"}, kRuler, kRows + "\"0\""},
  };
  for (const Case& c : cases) {
    const Answer a = Ask(c.args, c.help);
    SCOPED_TRACE(c.line);
    EXPECT_EQ(a.status, 2);
    EXPECT_EQ(a.out, "");
    // Compares the whole of standard error, so a usage text after the line, as unknown options
    // get, would fail here.
    EXPECT_EQ(a.err, c.line + "\n");
  }
}

// The newline and spaces in front of each option tie the match to the start of an indented help
// line, so a mention of the option within a sentence does not count.
TEST(CommandLine, HelpAfterOptionsAnswersAndListsWhatTheGuideTakes) {
  const Answer a = Ask({"--on-top", "--height", "300", "--help"}, kRuler);
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.err, "");
  for (const char* part :
       {"\n      --at X,Y ", "\n      --on-top ", "\n      --colour red|blue ", "(also --color)", "\n      --height N ",
        "214 to 768", "\n      --rows N ", "\n  -h, --help ", "\n      --version "})
    EXPECT_NE(a.out.find(part), std::string::npos) << part << "\n" << a.out;
  for (const std::string& line : Lines(a.out)) EXPECT_LE(line.size(), 79u) << line;

  // The counterpart for a guide that takes none of these: their names must be absent from the
  // whole help text, explanations included.
  const Answer plain = Ask({"--help"});
  for (const char* part : {"--colour", "--height", "--width", "--rows", "--columns"})
    EXPECT_EQ(plain.out.find(part), std::string::npos) << part << "\n" << plain.out;
  EXPECT_NE(plain.out.find("--at X,Y"), std::string::npos) << plain.out;
}

// On Linux, /dev/full opens normally but fails each write with "no space left". Short text may sit
// in the stream's buffer until a flush, so the code under test has to flush and check before it
// returns; a failure first met in the fclose below would come too late to change the status.
TEST(CommandLine, AnAnswerThatCannotBeWrittenFails) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    char* err_text = nullptr;
    std::size_t err_size = 0;
    std::FILE* err = open_memstream(&err_text, &err_size);
    // There is no null pointer after the last argument, so the reader has to go by the count of 2.
    const char* argv[] = {"demo", option};
    StartOptions asked;
    const std::optional<int> status = AnswerCommandLine(2, argv, kDemo, asked, full, err);
    std::fclose(full);
    std::fclose(err);
    const std::string message(err_text, err_size);
    std::free(err_text);
    EXPECT_EQ(status, 1);
    // Finding the text at position 0 when searching from position 0 means that the message starts
    // with it.
    EXPECT_EQ(message.rfind("demo: could not write the ", 0), 0u) << message;
    EXPECT_NE(message.find("No space left on device"), std::string::npos) << message;
  }
}

// ---- each built program, with no display anywhere ---------------------------

struct Finished {
  // The raw status from waiting, not an exit code. It stays at -1 when no status was obtained, and
  // ExitedWith treats that as a failure.
  int wait_status = -1;
  std::string out, err;
};

// Runs a built program to its end with its output sent to files, then returns the text and the
// wait status. The directory carries the process id, so test processes running side by side do not
// share files; within one process the runs follow one another and each clears up after itself.
Finished RunWithoutDisplay(const std::string& binary, const std::vector<std::string>& args) {
  const std::filesystem::path dir =
      std::filesystem::path(testing::TempDir()) / ("command-line-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  desk::detail::SpawnOptions o;
  o.argv = {binary};
  o.argv.insert(o.argv.end(), args.begin(), args.end());
  // These names are how an X11, Wayland or Qt program finds its display or picks its platform.
  // QT_QPA_PLATFORM belongs with them because a value such as "offscreen" would let the toolkit
  // start with no display.
  o.env = desk::detail::EnvironmentWith({}, {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM"});
  o.stdout_path = (dir / "out").string();
  o.stderr_path = (dir / "err").string();
  Finished r;
  const pid_t pid = desk::detail::Spawn(o);
  r.wait_status = desk::detail::WaitPid(pid, desk::Duration(20000)).value_or(-1);
  // Without a status in time the program may still be running, so it is ended before its files are
  // read and their directory removed.
  if (r.wait_status < 0) desk::detail::Terminate(pid, desk::Duration(1000));
  // A file that cannot be opened reads as an empty string, so a missing output file shows up as a
  // failed text comparison rather than an exception.
  auto slurp = [](const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  r.out = slurp(dir / "out");
  r.err = slurp(dir / "err");
  std::filesystem::remove_all(dir);
  return r;
}

// Tells an exit with this code from death by a signal and from a missing status. The raw number
// cannot be compared directly: on Linux an exit with 2 arrives as 512.
bool ExitedWith(const Finished& r, int code) {
  return r.wait_status >= 0 && WIFEXITED(r.wait_status) && WEXITSTATUS(r.wait_status) == code;
}

class ProgramCommandLine : public testing::TestWithParam<built::Program> {};

TEST_P(ProgramCommandLine, HelpSaysWhatItIsAndFitsATerminal) {
  const built::Program& p = GetParam();
  const Finished r = RunWithoutDisplay(p.binary, {"--help"});
  ASSERT_TRUE(ExitedWith(r, 0)) << desk::detail::DescribeWaitStatus(r.wait_status) << "\n" << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = Lines(r.out);
  // Guards the access to the first line, and stops a nearly empty help text from passing.
  ASSERT_GE(lines.size(), 10u) << r.out;
  EXPECT_EQ(lines[0], std::string("Usage: ") + p.name + " [OPTION]...");
  EXPECT_NE(r.out.find("striped strip"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("red cross closes it"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(std::string("See ") + p.name + "(1)."), std::string::npos) << r.out;
  for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;
}

TEST_P(ProgramCommandLine, VersionAndRefusals) {
  const built::Program& p = GetParam();
  const Finished version = RunWithoutDisplay(p.binary, {"--version"});
  EXPECT_TRUE(ExitedWith(version, 0)) << desk::detail::DescribeWaitStatus(version.wait_status) << "\n" << version.err;
  // Takes the text up to the first newline. If there is none, find returns npos and the whole
  // output is compared.
  EXPECT_EQ(version.out.substr(0, version.out.find('\n')), std::string(p.name) + " (Screen guides) " + built::kVersion);

  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--bogus"}, {"-geometry", "9x9"}}) {
    const Finished r = RunWithoutDisplay(p.binary, args);
    SCOPED_TRACE(args[0]);
    EXPECT_TRUE(ExitedWith(r, 2)) << desk::detail::DescribeWaitStatus(r.wait_status) << "\n" << r.err;
    EXPECT_EQ(r.out, "");
    const std::vector<std::string> lines = Lines(r.err);
    ASSERT_EQ(lines.size(), 3u) << r.err;
    EXPECT_EQ(lines[0].rfind(std::string(p.name) + ": ", 0), 0u) << lines[0];
    // The refused option must be named in the first line itself, not just somewhere in the output.
    EXPECT_NE(lines[0].find(args[0]), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], std::string("Usage: ") + p.name + " [OPTION]...");
  }
}

// What each guide takes beyond --at and --on-top, and a value it refuses.
struct GuideTakes {
  // Texts that the help must contain and texts that it must not.
  std::vector<std::string> options, not_options;
  // The arguments of one refused start, passed on as they stand.
  std::vector<std::string> bad;
  // The complete message expected for `bad`, without its final newline, which the test adds.
  std::string line;
};

// The refused numbers sit one step outside their range: 769 against a maximum of 768, and 212
// against a minimum of 213. Any name not matched falls through to the last return, whose message
// begins with "centregrid:", so a further program needs a branch of its own.
GuideTakes TakesOf(const std::string& name) {
  if (name == "rowguide")
    return {{"--colour red|blue", "--height N", "214 to 768", "--rows N"},
            {"--width", "--columns"},
            {"--height", "769"},
            "rowguide: --height must be a whole number from 214 to 768, not \"769\""};
  if (name == "colguide")
    return {{"--colour red|blue", "--width N", "213 to 1024", "--columns N"},
            {"--height", "--rows"},
            {"--width=212"},
            "colguide: --width must be a whole number from 213 to 1024, not \"212\""};
  if (name == "lineguide")
    return {{"--colour red|blue"},
            {"--height", "--width", "--rows", "--columns"},
            {"--rows", "3"},
            "lineguide: --rows is not taken: this guide has no rows to set"};
  return {{},
          {"--colour", "--height", "--width", "--rows", "--columns"},
          {"--colour", "red"},
          "centregrid: --colour is not taken: this guide's colours are fixed"};
}

TEST_P(ProgramCommandLine, HelpListsItsOwnOptionsAndABadValueIsOneLine) {
  const built::Program& p = GetParam();
  const GuideTakes takes = TakesOf(p.name);
  const Finished help = RunWithoutDisplay(p.binary, {"--help"});
  for (const std::string& part : {std::string("--at X,Y"), std::string("--on-top")})
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
  for (const std::string& part : takes.options)
    EXPECT_NE(help.out.find(part), std::string::npos) << part << "\n" << help.out;
  for (const std::string& part : takes.not_options)
    EXPECT_EQ(help.out.find(part), std::string::npos) << part << "\n" << help.out;

  // Refused before the toolkit starts: there is no display to reach.
  const Finished r = RunWithoutDisplay(p.binary, takes.bad);
  EXPECT_TRUE(ExitedWith(r, 2)) << desk::detail::DescribeWaitStatus(r.wait_status) << "\n" << r.err;
  EXPECT_EQ(r.out, "");
  // An exact match also shows that the toolkit wrote no complaint of its own about the missing
  // display.
  EXPECT_EQ(r.err, takes.line + "\n");
}

INSTANTIATE_TEST_SUITE_P(Built, ProgramCommandLine, testing::ValuesIn(built::kPrograms),
                         [](const testing::TestParamInfo<built::Program>& info) {
                           // The name becomes the end of each test's name, as in
                           // "Built/ProgramCommandLine.VersionAndRefusals/rowguide". GoogleTest
                           // accepts only letters, digits and underscores here and needs each name
                           // to be unique, so a program name with a hyphen would have to be
                           // converted.
                           return std::string(info.param.name);
                         });

}  // namespace
