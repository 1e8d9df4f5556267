#include "shell/command_line.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// The toolkit's own options on X11. A guide hands the toolkit none of them:
// its window's size, place and look are fixed, and DISPLAY names the display.
// They get a message of their own, since people type them out of habit.
constexpr std::string_view kToolkitOptions[] = {
    "display",    "geometry",      "style",         "stylesheet",      "platform",    "platformpluginpath",
    "platformtheme", "plugin",     "qwindowgeometry", "qwindowicon",   "qwindowtitle", "reverse",
    "session",    "widgetcount",   "qmljsdebugger", "dialogs",         "fontengine",  "name",
    "title",      "visual",        "ncols",         "cmap",            "im",          "inputstyle",
    "nograb",     "dograb",        "sync"};

bool IsToolkitOption(std::string_view arg) {
  if (arg.size() < 2 || arg[0] != '-') return false;
  arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
  arg = arg.substr(0, arg.find('='));
  for (const std::string_view name : kToolkitOptions)
    if (arg == name) return true;
  return false;
}

// An argument as the terminal may show it: control characters as escapes,
// never obeyed.
std::string Shown(std::string_view arg) {
  std::string shown;
  for (const unsigned char c : arg) {
    if (c < 0x20 || c == 0x7F) {
      static const char kHex[] = "0123456789abcdef";
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 0xF];
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

// Flushes `f`; false, with errno kept, if anything written to it was lost.
bool Delivered(std::FILE* f) { return std::fflush(f) == 0 && std::ferror(f) == 0; }

int Answered(std::FILE* out, std::FILE* err, const ProgramHelp& help, const char* what) {
  errno = 0;
  if (Delivered(out)) return 0;
  const int error = errno != 0 ? errno : EIO;
  std::fprintf(err, "%s: could not write the %s: %s\n", help.name, what, std::strerror(error));
  return 1;
}

void PrintUsage(std::FILE* f, const ProgramHelp& help) {
  std::fprintf(f, "Usage: %s [--help | --version]\n", help.name);
}

int Refuse(std::FILE* err, const ProgramHelp& help, std::string_view arg) {
  const std::string shown = Shown(arg);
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

int PrintHelp(std::FILE* out, std::FILE* err, const ProgramHelp& help) {
  PrintUsage(out, help);
  std::fprintf(out,
               "%s.\n"
               "\n"
               "%s\n"
               "\n"
               "Options:\n"
               "  -h, --help     print this help and exit\n"
               "      --version  print the version and exit\n"
               "\n"
               "The window opens on the X display that DISPLAY names (in a Wayland session,\n"
               "through XWayland). The toolkit's own options, such as -display and -geometry,\n"
               "are not taken. See %s(1).\n",
               help.title, help.usage, help.name);
  return Answered(out, err, help, "help");
}

int PrintVersion(std::FILE* out, std::FILE* err, const ProgramHelp& help) {
  std::fprintf(out,
               "%s (Screen guides) " GUIDES_VERSION "\n"
               "Copyright (c) 2026 the Screen guides contributors.\n"
               "MIT licence: free to use, change and pass on, with no warranty.\n",
               help.name);
  return Answered(out, err, help, "version");
}

}  // namespace

std::optional<int> AnswerCommandLine(int argc, const char* const* argv, const ProgramHelp& help, std::FILE* out,
                                     std::FILE* err) {
  if (argc < 2 || argv == nullptr || argv[1] == nullptr) return std::nullopt;
  // The first argument decides, as it would for any other program: a second
  // one after --help is never looked at.
  const std::string_view first = argv[1];
  if (first == "--help" || first == "-h") return PrintHelp(out, err, help);
  if (first == "--version") return PrintVersion(out, err, help);
  return Refuse(err, help, first);
}
