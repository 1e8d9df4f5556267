#include <thread>

#include "proc_stats.h"
#include "session.h"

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
  const TaskTable before = ReadTasks(session.pid);
  std::this_thread::sleep_for(std::chrono::milliseconds(o.after_ms));
  const TaskChange change = Change(before, ReadTasks(session.pid));
  JsonObject& out = session.out;
  out.Number("after_ms", o.after_ms);
  out.Number("after_wakeups", change.WakeUps());
  out.Number("after_voluntary", change.voluntary);
  out.Number("after_involuntary", change.involuntary);
  out.Number("after_cpu_us", change.cpu_ns / 1000);
  out.Number("after_threads_ended", change.threads_ended);
  return "";
}
