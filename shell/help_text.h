#pragma once
// Inside the shell only: what the command line prints, --help and --version
// and the usage line, and how it tells that it could not be written.
#include <cstdio>

#include "shell/command_line.h"

void PrintUsage(std::FILE* f, const ProgramHelp& help);
int PrintHelp(std::FILE* out, std::FILE* err, const ProgramHelp& help);
int PrintVersion(std::FILE* out, std::FILE* err, const ProgramHelp& help);

// 0 once everything written to `out` has been delivered; otherwise a line on
// `err` that the `what` could not be written, and 1.
int Answered(std::FILE* out, std::FILE* err, const ProgramHelp& help, const char* what);
