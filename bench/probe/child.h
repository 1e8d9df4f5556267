#pragma once
// The program under measurement: started by the probe, so that its start is
// dated from just before the exec, and ended by it.
#include <sys/types.h>

#include <string>
#include <vector>

#include "watch.h"

// Starts command with empty input and its output appended to log; the X
// connection `display_fd` is not handed down. Returns what went wrong, or
// nothing.
std::string StartChild(const std::vector<std::string>& command, const std::string& log, int display_fd, pid_t* pid);
bool ChildGone(pid_t pid, int* status);
std::string DescribeExit(int status);
// Closes the child politely (WM_DELETE_WINDOW), then less so. Returns how it
// went.
std::string EndChild(WindowWatch& watch, pid_t pid, bool exited, int status);
