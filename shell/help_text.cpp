#include "shell/help_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Flushes `f`; false, with errno kept, if anything written to it was lost.
bool Delivered(std::FILE* f) { return std::fflush(f) == 0 && std::ferror(f) == 0; }

// One option line of the help: the option, then what it does, wrapped to the
// column the descriptions start in.
void PrintOption(std::FILE* out, const std::string& option, const std::string& what) {
  constexpr std::size_t kColumn = 26, kWidth = 79;
  // Long options stand where they would after a short one: "-h, --help".
  std::string line = (option.starts_with("--") ? "      " : "  ") + option;
  // At least two spaces part the option from its description. An option of up to 24 characters,
  // indent included, is padded to column 26; a longer one makes the line pass kColumn.
  line.resize(std::max(line.size() + 2, kColumn), ' ');
  // Too long to share a line: the option is printed alone, without its padding, and the
  // description starts on the next line at the column.
  if (line.size() > kColumn) {
    std::fprintf(out, "%s\n", line.substr(0, line.find_last_not_of(' ') + 1).c_str());
    line.assign(kColumn, ' ');
  }
  std::size_t at = 0;
  while (at < what.size()) {
    std::size_t end = what.size();
    // With 26 columns taken, 53 remain. A longer rest breaks at the last space no further than 53
    // characters on, so a space right after a full line still counts.
    if (line.size() + (end - at) > kWidth) {
      end = what.rfind(' ', at + (kWidth - line.size()));
      // A word wider than the room is not split: it runs past the width to its next space, or to
      // the end of the text.
      if (end == std::string::npos || end <= at) end = what.find(' ', at);
      if (end == std::string::npos) end = what.size();
    }
    line += what.substr(at, end - at);
    std::fprintf(out, "%s\n", line.c_str());
    line.assign(kColumn, ' ');
    // Skips the space the line broke at, so the next line starts on a word. The step past it also
    // keeps the loop moving forward.
    at = end < what.size() ? end + 1 : end;
  }
}

}  // namespace

int Answered(std::FILE* out, std::FILE* err, const ProgramHelp& help, const char* what) {
  // Cleared first, so that an errno left by some earlier call is not reported as the reason.
  errno = 0;
  if (Delivered(out)) return 0;
  // The stream's error flag may stem from an earlier write while this flush succeeds; errno is
  // then still 0 and EIO stands in. The value is copied before the next fprintf can change it.
  const int error = errno != 0 ? errno : EIO;
  std::fprintf(err, "%s: could not write the %s: %s\n", help.name, what, std::strerror(error));
  return 1;
}

void PrintUsage(std::FILE* f, const ProgramHelp& help) { std::fprintf(f, "Usage: %s [OPTION]...\n", help.name); }

int PrintHelp(std::FILE* out, std::FILE* err, const ProgramHelp& help) {
  const GuideOptions& o = help.options;
  PrintUsage(out, help);
  std::fprintf(out, "%s.\n\n%s\n\nOptions:\n", help.title, help.usage);
  PrintOption(out, "--at X,Y", "open the window with its top-left corner at X,Y on the screen");
  PrintOption(out, "--on-top", "keep the window above other windows from the start, as the dotted-corner button does");
  if (o.colour)
    PrintOption(out, "--colour red|blue", "start with the lines red or blue, as the colour chips do (also --color)");
  if (o.extent != nullptr)
    PrintOption(out, std::string("--") + o.extent + " N",
                std::string("set the ") + o.extent + " to N pixels, " + std::to_string(o.extent_min) + " to " +
                    std::to_string(o.extent_max) + ", as the scroll bar does");
  if (o.division != nullptr)
    PrintOption(out, std::string("--") + o.division + " N",
                std::string("divide the ") + (o.extent != nullptr ? o.extent : "window") + " into N equal " +
                    o.division + ", 2 to 9, as the drop-down does");
  PrintOption(out, "--restore",
              "open the window as it was last closed: its place" +
                  std::string(o.extent != nullptr ? ", " + std::string(o.extent) + ", " + o.division : "") +
                  (o.colour ? ", line colour" : "") +
                  " and stay-on-top; options given beside it win, and a place no longer on one monitor is left out");
  PrintOption(out, "-h, --help", "print this help and exit");
  PrintOption(out, "--version", "print the version and exit");
  std::fprintf(out, "\nKeys, with the window active:\n");
  PrintOption(out, "arrows", "move the window one pixel; with Shift, ten");
  if (o.extent != nullptr) {
    PrintOption(out, "Page Down, Page Up",
                std::string("grow or shrink the ") + o.extent + " by one pixel; with Shift, ten");
    PrintOption(out, "+, -", std::string("grow or shrink the ") + o.extent + " by one pixel");
  }
  if (o.division != nullptr) PrintOption(out, "2 ... 9", std::string("divide into that many equal ") + o.division);
  if (o.colour) PrintOption(out, "R, B", "red or blue lines");
  PrintOption(out, "T", "stay on top, and back");
  if (o.copies != nullptr)
    PrintOption(out, "Ctrl+C", std::string("copy ") + o.copies + " to the clipboard and the primary selection");
  PrintOption(out, "Ctrl+W, Ctrl+Q", "close");
  if (o.division != nullptr)
    PrintOption(out, "Escape", "in the drop-down or the scroll bar: hand the keys back to the window");
  std::fprintf(out,
               "\n"
               "An option takes its value as --option=VALUE or as --option VALUE. A value\n"
               "out of range is refused, and the program ends with status 2.\n"
               "\n"
               "The window opens on the X display that DISPLAY names (in a Wayland session,\n"
               "through XWayland). The toolkit's own options, such as -display and -geometry,\n"
               "are not taken.\n"
               "\n"
               "Each close keeps the window's state for --restore, in\n"
               "$XDG_STATE_HOME/screenguides/%s.conf (in ~/.local/state\n"
               "where XDG_STATE_HOME is unset). See %s(1).\n",
               help.name, help.name);
  return Answered(out, err, help, "help");
}

int PrintVersion(std::FILE* out, std::FILE* err, const ProgramHelp& help) {
  std::fprintf(out,
               "%s (Screen guides) " GUIDES_VERSION
               "\n"
               "Copyright (c) 2026 the Screen guides contributors.\n"
               "MIT licence: free to use, change and pass on, with no warranty.\n",
               help.name);
  return Answered(out, err, help, "version");
}
