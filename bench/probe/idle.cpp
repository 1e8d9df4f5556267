/*
 * Measures what the watched program does when left alone: after an optional click and a settling
 * pause, it reads the process counters and the task table on both sides of an idle_ms sleep and
 * writes the differences to the session's JSON output.
 */
#include <thread>

#include "input.h"
#include "proc_stats.h"
#include "session.h"

void MeasureIdle(Session& session) {
  WindowWatch& watch = session.watch;
  const Options& o = session.options;
  if (o.idle_click) {
    int ox = 0, oy = 0;
    // If the origin can't be had, the click is skipped but the pause and the count still run.
    if (watch.Origin(&ox, &oy)) {
      MovePointer(watch.display(), ox + (*o.idle_click)[0].At(o.height), oy + (*o.idle_click)[1].At(o.height));
      Click(watch.display());
    }
    // Must come before the first readings, so that work the click sets off within settle_ms stays
    // out of the idle figures.
    std::this_thread::sleep_for(std::chrono::milliseconds(o.settle_ms));
  }
  // Nothing from us while we wait: no X requests, no events read.
  const ProcessCounters counters_before = ReadProcessCounters(session.pid);
  const TaskTable tasks_before = ReadTasks(session.pid);
  std::this_thread::sleep_for(std::chrono::milliseconds(o.idle_ms));
  const ProcessCounters counters_after = ReadProcessCounters(session.pid);
  const TaskChange change = Change(tasks_before, ReadTasks(session.pid));
  JsonObject& out = session.out;
  out.Number("idle_ms", o.idle_ms);
  out.Number("idle_ticks", counters_after.Ticks() - counters_before.Ticks());
  // Integer division drops the remainder: 1999 ns is reported as 1.
  out.Number("idle_cpu_us", change.cpu_ns / 1000);
  out.Number("idle_wakeups", change.WakeUps());
  out.Number("idle_voluntary", change.voluntary);
  out.Number("idle_involuntary", change.involuntary);
  out.Number("idle_threads", change.threads);
  out.Number("idle_threads_ended", change.threads_ended);
  out.String("idle_by_thread", change.by_thread);
}
