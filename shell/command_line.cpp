/*
 * Turns the command line into StartOptions, or into an answer and an exit status.
 * AnswerCommandLine reads the arguments from left to right; for each it looks the name up with
 * Known, asks NotTaken whether this guide has the option, finds the value and lets Take check and
 * store it. The first refusal ends the run with status 2 and a message on `err`, while an empty
 * result tells the caller to go on. Text typed by the user passes through Escaped before it is
 * printed.
 */
#include "shell/command_line.h"

#include "platform/system.h"
#include "shell/help_text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// The toolkit's own options on X11. A guide hands the toolkit none of them:
// its window's size, place and look are fixed, and DISPLAY names the display.
// They get a message of their own, since people type them out of habit.
constexpr std::string_view kToolkitOptions[] = {"display",       "geometry",     "style",
                                                "stylesheet",    "platform",     "platformpluginpath",
                                                "platformtheme", "plugin",       "qwindowgeometry",
                                                "qwindowicon",   "qwindowtitle", "reverse",
                                                "session",       "widgetcount",  "qmljsdebugger",
                                                "dialogs",       "fontengine",   "name",
                                                "title",         "visual",       "ncols",
                                                "cmap",          "im",           "inputstyle",
                                                "nograb",        "dograb",       "sync"};

// Accepts one dash or two and ignores a value after '=', so "-geometry", "--geometry" and
// "--geometry=9x9" all match. The comparison is case-sensitive; a lone "-" is too short, and "--"
// leaves an empty name that matches nothing.
bool IsToolkitOption(std::string_view arg) {
  if (arg.size() < 2 || arg[0] != '-') return false;
  arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
  arg = arg.substr(0, arg.find('='));
  for (const std::string_view name : kToolkitOptions)
    if (arg == name) return true;
  return false;
}

// The toolkit test comes first because those names also start with a dash and would otherwise be
// reported as unknown options. A lone "-" counts as an unexpected argument, not as an option.
int Refuse(std::FILE* err, const ProgramHelp& help, std::string_view arg) {
  const std::string shown = Escaped(arg);
  if (IsToolkitOption(arg))
    std::fprintf(err, "%s: the toolkit option '%s' is not taken; DISPLAY names the display\n", help.name,
                 shown.c_str());
  else if (arg.size() > 1 && arg[0] == '-')
    std::fprintf(err, "%s: unknown option '%s'\n", help.name, shown.c_str());
  else
    std::fprintf(err, "%s: unexpected argument '%s': it opens no files\n", help.name, shown.c_str());
  PrintUsage(err, help);
  std::fprintf(err, "Try '%s --help' for more.\n", help.name);
  std::fflush(err);
  return 2;
}

// A known option the command line cannot carry out: one line, since the
// user already knows the option and needs only what is wrong with it.
[[gnu::format(printf, 3, 4)]] int RefuseOption(std::FILE* err, const ProgramHelp& help, const char* format, ...) {
  // User text must come in as an argument for %s, never as part of `format`, or a typed '%' would
  // be read as a conversion.
  std::fprintf(err, "%s: ", help.name);
  va_list args;
  va_start(args, format);
  std::vfprintf(err, format, args);
  va_end(args);
  std::fputc('\n', err);
  std::fflush(err);
  return 2;
}

// A whole number in decimal, with an optional sign; nothing when the text is
// anything else. Beyond the range of int it saturates, so it is still out of
// every range the options take.
std::optional<int> WholeNumber(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // Catches the empty text and also a sign with nothing after it.
  if (text.empty()) return std::nullopt;
  long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // The cap of 2^40 keeps value * 10 far from overflowing, yet lies beyond int, so a capped
    // number still saturates below. The loop runs on to the end, so a stray character after many
    // digits is still found.
    value = std::min(value * 10 + (c - '0'), 1LL << 40);
  }
  value = negative ? -value : value;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Both ends are included: with 214 and 768, "214" and "768" pass and "213" gives nothing.
// Malformed and out-of-range text give the same empty result, so callers need one message for
// both.
std::optional<int> WholeNumberIn(std::string_view text, int min, int max) {
  const std::optional<int> n = WholeNumber(text);
  if (!n || *n < min || *n > max) return std::nullopt;
  return n;
}

// Splits at the first comma, so "1,2,3" fails on its second half "2,3". Spaces are not skipped:
// "10, 20" is refused as well.
std::optional<StartOptions::Place> PlaceIn(std::string_view text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const std::optional<int> x = WholeNumberIn(text.substr(0, comma), kPlaceMin, kPlaceMax);
  const std::optional<int> y = WholeNumberIn(text.substr(comma + 1), kPlaceMin, kPlaceMax);
  if (!x || !y) return std::nullopt;
  return StartOptions::Place{*x, *y};
}

std::optional<LineColour> ColourIn(std::string_view text) {
  std::string lower(text);
  // std::tolower is undefined for negative values other than EOF, which a plain char from
  // non-ASCII text can be; hence the cast to unsigned char.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "blue") return LineColour::kBlue;
  if (lower == "red") return LineColour::kRed;
  return std::nullopt;
}

// The options any guide may take; which of them this one takes, its help says.
enum class Option { kAt, kOnTop, kColour, kHeight, kWidth, kRows, kColumns, kRestore };

// `takes_value` decides whether AnswerCommandLine looks for a value or refuses one given with '='.
struct KnownOption {
  std::string_view name;
  Option option;
  bool takes_value;
};

// Both spellings of colour lead to the same Option but keep their own name, so a message repeats
// the spelling that was typed.
constexpr KnownOption kKnownOptions[] = {
    {"at", Option::kAt, true},        {"on-top", Option::kOnTop, false},   {"colour", Option::kColour, true},
    {"color", Option::kColour, true}, {"height", Option::kHeight, true},   {"width", Option::kWidth, true},
    {"rows", Option::kRows, true},    {"columns", Option::kColumns, true}, {"restore", Option::kRestore, false}};

// Only a full, case-sensitive name matches; abbreviations do not. The pointer is into the constant
// table, so it stays valid.
const KnownOption* Known(std::string_view name) {
  for (const KnownOption& k : kKnownOptions)
    if (k.name == name) return &k;
  return nullptr;
}

// Why this guide does not take an option that another guide does; nothing
// when it takes it.
std::optional<std::string> NotTaken(const GuideOptions& o, const KnownOption& k) {
  const std::string name(k.name);
  switch (k.option) {
    case Option::kAt:
    case Option::kOnTop:
    case Option::kRestore: return std::nullopt;
    case Option::kColour:
      if (o.colour) return std::nullopt;
      return "this guide's colours are fixed";
    case Option::kHeight:
    case Option::kWidth:
      // A guide has at most one extent. Where it is "height", --height passes and --width is
      // answered with "this guide sets its height (--height N)"; a null extent means that there is
      // none to set.
      if (o.extent != nullptr && name == o.extent) return std::nullopt;
      if (o.extent != nullptr) return std::string("this guide sets its ") + o.extent + " (--" + o.extent + " N)";
      return "this guide has no " + name + " to set";
    case Option::kRows:
    case Option::kColumns:
      if (o.division != nullptr && name == o.division) return std::nullopt;
      if (o.division != nullptr)
        return std::string("this guide divides into ") + o.division + " (--" + o.division + " N)";
      return "this guide has no " + name + " to set";
  }
  return std::nullopt;
}

// Takes one option's value into `asked`; the exit status when the value is
// refused.
std::optional<int> Take(const ProgramHelp& help, const KnownOption& k, std::string_view value, StartOptions& asked,
                        std::FILE* err) {
  // Expects an option that NotTaken has let through. That is why height and width can share
  // `asked.extent`, and rows and columns `asked.divisions`. An option given twice overwrites the
  // earlier value: "--height 300 --height 400" leaves 400.
  const GuideOptions& o = help.options;
  const std::string name(k.name);
  const std::string shown = Escaped(value);
  switch (k.option) {
    case Option::kAt:
      if (const auto place = PlaceIn(value)) {
        asked.at = place;
        return std::nullopt;
      }
      return RefuseOption(err, help, "--at must be X,Y, two whole numbers from %d to %d, not \"%s\"", kPlaceMin,
                          kPlaceMax, shown.c_str());
    case Option::kOnTop: asked.on_top = true; return std::nullopt;
    case Option::kRestore: asked.restore = true; return std::nullopt;
    case Option::kColour:
      if (const auto colour = ColourIn(value)) {
        asked.colour = colour;
        return std::nullopt;
      }
      return RefuseOption(err, help, "--%s must be red or blue, not \"%s\"", name.c_str(), shown.c_str());
    case Option::kHeight:
    case Option::kWidth:
      if (const auto extent = WholeNumberIn(value, o.extent_min, o.extent_max)) {
        asked.extent = extent;
        return std::nullopt;
      }
      return RefuseOption(err, help, "--%s must be a whole number from %d to %d, not \"%s\"", name.c_str(),
                          o.extent_min, o.extent_max, shown.c_str());
    case Option::kRows:
    case Option::kColumns:
      if (const auto divisions = WholeNumberIn(value, kDivisionsMin, kDivisionsMax)) {
        asked.divisions = divisions;
        return std::nullopt;
      }
      return RefuseOption(err, help, "--%s must be a whole number from %d to %d, not \"%s\"", name.c_str(),
                          kDivisionsMin, kDivisionsMax, shown.c_str());
  }
  return std::nullopt;
}

// What a value-taking option needs, for the line that says it is missing.
std::string WhatItTakes(const ProgramHelp& help, const KnownOption& k) {
  switch (k.option) {
    case Option::kAt:
      return "X,Y, two whole numbers from " + std::to_string(kPlaceMin) + " to " + std::to_string(kPlaceMax);
    case Option::kColour: return "red or blue";
    case Option::kHeight:
    case Option::kWidth:
      return "a whole number from " + std::to_string(help.options.extent_min) + " to " +
             std::to_string(help.options.extent_max);
    // Serves rows and columns; the options without a value do not get here, since the caller asks
    // only when a value is missing.
    default: return "a whole number from " + std::to_string(kDivisionsMin) + " to " + std::to_string(kDivisionsMax);
  }
}

}  // namespace

std::optional<int> AnswerCommandLine(int argc, const char* const* argv, const ProgramHelp& help, StartOptions& asked,
                                     std::FILE* out, std::FILE* err) {
  // Cleared first, so nothing from an earlier call remains. After a refusal it may still hold the
  // options accepted before it.
  asked = {};
  if (argv == nullptr) return std::nullopt;
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    const std::string_view arg = argv[i];
    // --help and --version answer where they stand: what follows is never
    // looked at, and a refusal before them is still a refusal.
    if (arg == "--help" || arg == "-h") return PrintHelp(out, err, help);
    if (arg == "--version") return PrintVersion(out, err, help);
    // Single-dash options other than -h end here too, as do plain arguments.
    if (!arg.starts_with("--")) return Refuse(err, help, arg);
    const std::size_t equals = arg.find('=');
    // For "--height=300" the '=' is at 8, so the name is the 8 - 2 = 6 characters from index 2. A
    // bare "--" gives an empty name, which Known does not find.
    const std::string_view name = arg.substr(2, equals == std::string_view::npos ? arg.npos : equals - 2);
    const KnownOption* k = Known(name);
    if (k == nullptr) return Refuse(err, help, arg);
    const std::string shown_name = Escaped(name);
    // Asked before the value is looked for, so an option this guide lacks is refused for that
    // reason even when its value is missing or wrong.
    if (const std::optional<std::string> why = NotTaken(help.options, *k))
      return RefuseOption(err, help, "--%s is not taken: %s", shown_name.c_str(), why->c_str());
    std::string_view value;
    if (!k->takes_value) {
      // The '=' alone is enough for a refusal: "--on-top=" fails as "--on-top=1" does.
      if (equals != std::string_view::npos)
        return RefuseOption(err, help, "--%s takes no value, not \"%s\"", shown_name.c_str(),
                            Escaped(arg.substr(equals + 1)).c_str());
    } else if (equals != std::string_view::npos) {
      // "--height=" yields an empty value, which Take refuses; the next argument is not used in
      // its place.
      value = arg.substr(equals + 1);
    } else if (i + 1 < argc && argv[i + 1] != nullptr) {
      // The next argument is taken even if it starts with a dash, so that "--at -5,10" can be read
      // as a place. It also means that "--height --help" reports a bad height instead of printing
      // the help. The increment keeps the loop from reading the value again as an option.
      value = argv[++i];
    } else {
      return RefuseOption(err, help, "--%s needs %s", shown_name.c_str(), WhatItTakes(help, *k).c_str());
    }
    if (const std::optional<int> status = Take(help, *k, value, asked, err)) return status;
  }
  return std::nullopt;
}
