// bench_probe run: starts the program and times it, from just before the
// exec to the moment the X server shows its window mapped, cut to the
// expected shape and painted at the expected pixels; reads its memory; then
// takes the measurements asked for (session.h) and closes it. Prints one
// JSON object on stdout.
#include <thread>

#include "child.h"
#include "commands.h"
#include "input.h"
#include "look.h"
#include "proc_stats.h"
#include "session.h"
#include "x_errors.h"

namespace {

int Refuse(JsonObject& out, const std::string& why) {
  out.String("error", why);
  std::puts(out.Text().c_str());
  return 2;
}

std::vector<const UseAction*> KeyActions(const Options& o) {
  std::vector<const UseAction*> keys;
  for (const auto& action : o.use)
    if (!action.click) keys.push_back(&action);
  if (o.after && !o.after->click) keys.push_back(&*o.after);
  return keys;
}

}  // namespace

int RunProgram(int argc, char** argv) {
  const Options o = ParseRun(argc, argv);
  JsonObject out;

  Display* display = XOpenDisplay(nullptr);
  if (!display) return Refuse(out, "cannot open display");
  RecordXErrors();
  WindowWatch watch(display);
  const bool drives = o.steps || o.idle_click || !o.use.empty() || o.after;
  if (!watch.has_shape() || (drives && !watch.has_test())) return Refuse(out, "the X server lacks Shape or XTEST");
  for (const UseAction* action : KeyActions(o))
    if (!HasKey(display, action->key)) return Refuse(out, "no key on this display for " + action->text);
  watch.SetNudge(o.nudge_us);
  watch.WatchRoot();
  XSync(display, False);

  pid_t pid = 0;
  const auto started = Clock::now();
  if (auto failure = StartChild(o.command, o.log, ConnectionNumber(display), &pid); !failure.empty())
    return Refuse(out, failure);
  watch.SetChild(pid);
  out.Number("pid", pid);

  int status = 0;
  bool exited = false;
  Session session{watch, o, pid, out, [&] { return exited || (exited = ChildGone(pid, &status)); }, ""};
  auto finish = [&](int code) {
    out.String("end", EndChild(watch, pid, session.gone(), status));
    std::puts(out.Text().c_str());
    XCloseDisplay(display);
    return code;
  };
  auto fail = [&](const std::string& why) {
    out.String("error", why);
    return finish(2);
  };

  Clock::time_point ready;
  const bool up = watch.WaitFor(
      started + std::chrono::milliseconds(o.timeout_ms),
      [&] {
        if (!watch.target()) return false;
        if (!watch.Viewable()) {
          session.last = "window not viewable";
          return false;
        }
        if (!ShapeIs(watch, o.shape, o.height)) {
          session.last = "shape is " + DescribeShape(watch);
          return false;
        }
        return PixelsAre(watch, o.pixels, o.height, &session.last);
      },
      session.gone, &ready);
  if (!up) {
    if (session.gone()) return fail("program " + DescribeExit(status) + " before its window was ready");
    if (!watch.target()) return fail("no mapped window of the program appeared");
    return fail("window never reached its final state: " + session.last);
  }
  out.Number("startup_us", MicrosBetween(started, ready));
  out.Number("mapped_us", MicrosBetween(started, watch.mapped_at()));
  out.Number("window", static_cast<long long>(watch.target()));
  if (!o.snap.empty() && !WriteSnap(watch, o.snap)) out.String("snap_error", "could not write " + o.snap);

  std::this_thread::sleep_for(std::chrono::milliseconds(o.settle_ms));
  const MemoryStatus first = ReadMemoryStatus(pid);
  out.Number("rss_kb", first.rss_kb);
  out.Number("hwm_kb", first.hwm_kb);
  out.Number("threads", first.threads);

  // A use before the steps must leave the extent as it was: the first step
  // expects the extent one more than at start.
  if (!o.use.empty()) {
    if (auto failure = DriveUse(session); !failure.empty())
      return fail(session.gone() ? "program " + DescribeExit(status) + " in the mixed use: " + failure : failure);
  }
  if (o.idle_ms > 0) MeasureIdle(session);
  if (o.after) {
    if (auto failure = MeasureAfterAction(session); !failure.empty())
      return fail(session.gone() ? "program " + DescribeExit(status) + " before the counted time: " + failure
                                 : failure);
  }
  if (o.steps > 0) SweepExtent(session);
  return finish(0);
}
