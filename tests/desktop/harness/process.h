// Child processes for the harness: the X server, the window manager and the
// programs under test. Each child runs in its own process group, so killing the
// group also takes down anything it started, and is killed by the kernel if the
// test process dies first (a crashed test leaves no X server behind).
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "harness/wait.h"

namespace desk::detail {

struct SpawnOptions {
  std::vector<std::string> argv;          // argv[0] is the program; looked up in PATH if it has no '/'
  std::vector<std::string> env;           // "NAME=value" entries, the whole environment
  std::string stdout_path = "/dev/null";  // truncated and written by the child
  std::string stderr_path = "/dev/null";
  std::vector<int> inherit_fds;  // descriptors the child keeps (all others are closed)
};

// Starts the child and returns its pid once exec has succeeded. Throws
// std::runtime_error (with errno's text) if the program could not be run.
pid_t Spawn(const SpawnOptions& options);

// If `pid` ends within `timeout`: kills what it left running in its process
// group, reaps it and returns its wait status.
std::optional<int> WaitPid(pid_t pid, Duration timeout);

// Sends `sig` to the child's whole process group. Only for a child not yet
// reaped: until then its pid and group id cannot be reused.
void SignalGroup(pid_t pid, int sig);

// SIGTERM to the group, up to `grace` to exit, then SIGKILL; always reaps.
// Returns the wait status.
int Terminate(pid_t pid, Duration grace);

// Processes of process group `pgid` that are still running (zombies waiting
// for their reaper are not).
std::vector<pid_t> LiveGroupMembers(pid_t pgid);

// The current environment with `set` applied (a value replaces or adds the
// variable) and the names in `unset` removed.
std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& set,
                                         const std::vector<std::string>& unset = {});

// "exited with 3", "killed by signal 9 (Killed)".
std::string DescribeWaitStatus(int status);

// The last `max_bytes` of a file, for failure messages ("" if unreadable).
std::string FileTail(const std::string& path, std::size_t max_bytes = 2000);

}  // namespace desk::detail
