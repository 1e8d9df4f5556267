#pragma once
// One run of a program under the probe, and the measurements taken in it, in
// the order the run takes them: start-up and memory (run.cpp), a mixed use,
// an idle window, the wake-ups after one action, an extent sweep.
#include <sys/types.h>

#include <functional>
#include <string>

#include "json.h"
#include "options.h"
#include "watch.h"

struct Session {
  WindowWatch& watch;
  const Options& options;
  pid_t pid;
  JsonObject& out;
  std::function<bool()> gone;  // whether the program has ended
  std::string last;            // what the last failed check saw
};

// Takes one action from where the window is at that moment and waits until
// its expected effect shows; `hover_ms` is left between bringing the pointer
// over a click point and the click. Returns what went wrong, or nothing.
std::string TakeAction(Session& session, const UseAction& action, const std::string& which, int hover_ms);

// The mixed use: each action in turn, each waited out: its expected effect
// seen, then the settling time. Afterwards no other window of the program may
// show: a list left open or an error box means an action went astray.
// Returns what went wrong, or nothing.
std::string DriveUse(Session& session);

// CPU ticks, CPU time and wake-ups over a window in which the probe sends
// nothing, after a click first if asked (into a text field, say).
void MeasureIdle(Session& session);

// The wake-ups in the time after one action has landed: the counting starts
// the moment its effect shows. Returns what went wrong, or nothing.
std::string MeasureAfterAction(Session& session);

// The extent steps, each timed from the press until the server holds the
// new shape and the expected pixels have changed, and what the program spent
// on them: CPU time, page faults and image requests.
void SweepExtent(Session& session);
