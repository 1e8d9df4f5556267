#pragma once
#include <string>

// Says what was wrong with the command line, shows the usage and ends the
// probe with status 64.
[[noreturn]] void Usage(const std::string& why);
