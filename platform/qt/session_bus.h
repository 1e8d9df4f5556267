#pragma once
// Inside the platform only: the session bus the toolkit is given.

// Looks at the session bus before the toolkit starts, so that a bus that does
// not answer never holds up the start:
// - a bus that answers within a second, or one that refuses at once, is
//   left to the toolkit as it is;
// - a bus that accepts and then says nothing (a stopped or hung daemon, or
//   an accessibility launcher on it that does not answer) is replaced by a
//   stand-in of our own inside the program, which answers the toolkit at once
//   and hands its connection over to the real bus when that answers, so the
//   accessibility bridge still comes up then;
// - with no bus address at all, the toolkit gets none: the bus libdbus would
//   otherwise start through the X display (dbus-launch) would outlive the
//   program.
// Changes the environment: call before a second thread exists.
void PrepareSessionBus();
