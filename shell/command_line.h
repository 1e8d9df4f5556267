#pragma once
// The command line every guide takes: --help, --version, and a plain refusal
// of anything else. It is read before the window system starts, so it works
// without a display.
#include <cstdio>
#include <optional>

// What --help says of one program.
struct ProgramHelp {
  const char* name;     // the installed program's name, "rowguide"
  const char* title;    // what it is, in a few words: "Row guide: measure heights on screen"
  const char* usage;    // how to work its window, in lines of at most 78 characters
};

// Nothing when the window should start; otherwise the exit status, after the
// help or version on `out`, or an error line and the usage on `err`:
// 0 for --help and --version, 2 for anything else on the line, 1 when the
// answer could not be written.
std::optional<int> AnswerCommandLine(int argc, const char* const* argv, const ProgramHelp& help,
                                     std::FILE* out = stdout, std::FILE* err = stderr);
