#pragma once
// The command line every guide takes: --help, --version, and the options that
// set the window up at start as its own controls would (its first place,
// stay-on-top, the line colour, and on the row and column guides the extent
// and the division). It is read before the window system starts, so it works
// without a display.
#include <cstdio>
#include <optional>

// What one program takes beyond --help, --version, --at and --on-top.
struct GuideOptions {
  const char* extent = nullptr;        // "height" (row guide), "width" (column guide); none on the others
  int extent_min = 0, extent_max = 0;  // the scroll bar's Min and Max
  const char* division = nullptr;      // "rows", "columns": the drop-down's 2 to 9
  bool colour = false;                 // a guide with the two colour chips
  const char* copies = nullptr;        // what Ctrl+C copies, "the height in pixels"
};

// What --help says of one program, and the options it takes.
struct ProgramHelp {
  const char* name;   // the installed program's name, "rowguide"
  const char* title;  // what it is, in a few words: "Row guide: measure heights on screen"
  const char* usage;  // how to work its window, in lines of at most 78 characters
  GuideOptions options = {};
};

enum class LineColour { kBlue, kRed };

// What the command line asked of the window at start; nothing asked is
// nothing done, so the window starts exactly as without options.
struct StartOptions {
  struct Place {
    int x, y;
  };
  std::optional<Place> at;           // the window's first place, instead of its own
  bool on_top = false;               // as one press of the stay-on-top button
  std::optional<LineColour> colour;  // as a click on that colour's chip
  std::optional<int> extent;         // as the scroll bar moved to it
  std::optional<int> divisions;      // as that number picked from the drop-down's list
  bool restore = false;              // as the window was last closed, where nothing else is asked
};

// Whether the window is to do anything at start beyond opening at its place.
inline bool Asked(const StartOptions& o) { return o.on_top || o.colour || o.extent || o.divisions; }

// Nothing when the window should start, with what the options asked in
// `asked`; otherwise the exit status, after the help or version on `out`, or
// an error on `err`: 0 for --help and --version, 2 for anything refused (a
// bad value is one line naming the option and what it takes), 1 when the
// answer could not be written. The arguments are read in order, and the last
// of a repeated option counts.
std::optional<int> AnswerCommandLine(int argc, const char* const* argv, const ProgramHelp& help, StartOptions& asked,
                                     std::FILE* out = stdout, std::FILE* err = stderr);

// The range --at takes for either coordinate: the X protocol's window position.
inline constexpr int kPlaceMin = -32768, kPlaceMax = 32767;
// The drop-down's list.
inline constexpr int kDivisionsMin = 2, kDivisionsMax = 9;
