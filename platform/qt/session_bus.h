#pragma once
// Inside the platform only: the session bus the toolkit is given.
#include <optional>
#include <string>

// A session bus that took too long to answer at the start.
struct SilentSessionBus {
  std::string address;  // as the environment gave it, not yet fit for a terminal
  // The bus itself answered, and the accessibility launcher on it did not.
  bool launcher_only = false;
};

// Says hello to the session bus before the toolkit starts and asks after the
// accessibility launcher on it, within a bound, so that a bus that does not
// answer never holds up the start:
// - a bus that answers in time, or one that refuses at once, is left to the
//   toolkit as it is;
// - a bus that accepts and then says nothing (a stopped or hung daemon, or an
//   accessibility launcher on it that does not answer) is taken from the
//   toolkit, which then starts as it does with no bus at all; that bus is
//   returned, for the start to say that no screen reader can reach the run;
// - with no bus address at all, the toolkit gets none: the bus libdbus would
//   otherwise start through the X display (dbus-launch) would outlive the
//   program.
// Changes the environment and forks: call before a second thread exists.
std::optional<SilentSessionBus> PrepareSessionBus();
