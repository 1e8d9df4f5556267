/*
 * Prints the reason and the full synopsis on stderr and ends the process, leaving stdout to the
 * JSON result. Callers rely on it not returning: ParseCoords, for one, dereferences its optional
 * right after the check.
 */
#include "usage.h"

#include <cstdio>
#include <cstdlib>

// The synopsis is written by hand, so a change to the options in ParseRun or the names in
// ParseExpect has to be repeated here.
void Usage(const std::string& why) {
  std::fprintf(stderr, "bench_probe: %s\n", why.c_str());
  std::fprintf(stderr,
               "usage: bench_probe wm-ready [--timeout-ms N]\n"
               "       bench_probe run [--height H] [--shape RECTS] [--pixel X,Y,R,G,B]...\n"
               "                       [--timeout-ms N] [--settle-ms N] [--idle-ms N] [--idle-click X,Y]\n"
               "                       [--use-click X,Y[:EXPECT] | --use-key [ctrl+][shift+][alt+]KEYSYM[:EXPECT]]...\n"
               "                       [--use-snaps PREFIX]\n"
               "                       [(--after-click X,Y:EXPECT | --after-key KEYSYM:EXPECT) [--after-ms N]\n"
               "                        [--after-quiet-ms N]]\n"
               "                       [--steps N (--click X,Y | --key) [--step-shape RECTS]\n"
               "                        [--step-pixel X,Y,R,G,B]... [--step-label X,Y,W,H]\n"
               "                        [--step-timeout-ms N] [--step-gap-ms N]]\n"
               "                       [--nudge-us N] [--log FILE] [--snap FILE.ppm] -- PROGRAM [ARGS...]\n"
               "       EXPECT: resized, moved, opened, closed or changed\n");
  // Exiting this way does not unwind the stack, so the callers' local objects are not destroyed.
  std::exit(64);
}
