#include <thread>

#include "proc_stats.h"
#include "session.h"

namespace {

struct Quiet {
  TaskTable tasks;  // the reading the count starts from
  Clock::time_point at;
  bool reached = false;
};

// Waits until the program has gone quiet: every thread asleep and nothing
// at all (no switch, no CPU time) for quiet_ms, read every millisecond; at
// most until `limit`, after which the count starts anyway, so that a program
// that never goes quiet shows what keeps it busy.
Quiet WaitUntilQuiet(pid_t pid, int quiet_ms, Clock::time_point limit) {
  Quiet quiet{ReadTasks(pid), Clock::now()};
  while (!(quiet.reached = AllAsleep(quiet.tasks) && Clock::now() - quiet.at >= std::chrono::milliseconds(quiet_ms))) {
    if (Clock::now() >= limit) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    TaskTable now = ReadTasks(pid);
    if (!NothingHappened(quiet.tasks, now) || !AllAsleep(now)) quiet = {std::move(now), Clock::now()};
  }
  return quiet;
}

}  // namespace

std::string MeasureAfterAction(Session& session) {
  WindowWatch& watch = session.watch;
  const Options& o = session.options;
  const UseAction& action = *o.after;
  // A key goes to the window itself, as in the key steps.
  if (!action.click) watch.Focus();
  // The settling time between the pointer's arrival and the click keeps the
  // hover's own wake-ups out of the count.
  if (auto failure = TakeAction(session, action, "the action (" + action.text + ")", o.settle_ms); !failure.empty())
    return failure;
  // From the moment it has landed, nothing from us: no X requests, no events
  // read.
  const auto landed = Clock::now();
  const TaskTable at_landing = ReadTasks(session.pid);
  // The server shows the window moved before the program has taken in what
  // the move brings it: the window manager's synthetic ConfigureNotify, sent
  // once the frame has moved, the pointer's motion, the repaint the click
  // asked for. Counted from the landing, that handling falls into the second
  // whenever the program is slower than the probe; counted from the quiet, the
  // second holds only what the action left running.
  const Quiet quiet = WaitUntilQuiet(session.pid, o.after_quiet_ms, landed + std::chrono::milliseconds(o.after_ms));
  const auto ms = std::chrono::milliseconds(o.after_ms);
  std::this_thread::sleep_until(landed + ms);
  const TaskChange from_landing = Change(at_landing, ReadTasks(session.pid));
  std::this_thread::sleep_until(quiet.at + ms);
  const TaskChange change = Change(quiet.tasks, ReadTasks(session.pid));
  JsonObject& out = session.out;
  out.Number("after_ms", o.after_ms);
  out.Number("after_quiet_ms", o.after_quiet_ms);
  out.Number("after_quiet", quiet.reached ? 1 : 0);
  out.Number("after_quiet_us", MicrosBetween(landed, quiet.at));
  out.Number("after_wakeups", change.WakeUps());
  out.Number("after_voluntary", change.voluntary);
  out.Number("after_involuntary", change.involuntary);
  out.Number("after_cpu_us", change.cpu_ns / 1000);
  out.Number("after_threads_ended", change.threads_ended);
  out.String("after_by_thread", change.by_thread);
  out.Number("after_landing_wakeups", from_landing.WakeUps());
  out.String("after_landing_by_thread", from_landing.by_thread);
  return "";
}
