// bench_probe: watches a program's window from outside, through the X server.
//
//   bench_probe wm-ready [--timeout-ms N]      (wm_ready.cpp)
//   bench_probe run [options] -- PROGRAM ...   (run.cpp; options.h says what
//                                               the options mean)
//
// The probe only waits in poll() on the X connection between checks: the
// checks run when an event says something may have changed (MapNotify,
// ShapeNotify, Damage, ...), with a slow fallback poll in case an event is
// missed, so it takes next to no time from the X server while it waits.
#include <string>

#include "commands.h"
#include "usage.h"

int main(int argc, char** argv) {
  if (argc < 2) Usage("no command");
  const std::string command = argv[1];
  if (command == "wm-ready") return RunWmReady(argc - 2, argv + 2);
  if (command == "run") return RunProgram(argc - 2, argv + 2);
  Usage("unknown command " + command);
}
