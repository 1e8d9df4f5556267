/*
 * Grows the window one unit of extent at a time, by click or space key, and times each step from
 * the input to the moment the expected shape, pixels and label are seen. A step builds on the
 * extent the previous one reached, so the first failure ends the loop; the steps timed until then
 * and the counters are still reported. CPU time, faults and X requests are totals over the whole
 * loop, with its gaps and checks, not figures per step.
 */
#include <X11/keysym.h>

#include <array>
#include <memory>
#include <thread>

#include "input.h"
#include "look.h"
#include "proc_stats.h"
#include "request_count.h"
#include "session.h"

namespace {

long long TotalCpuNs(pid_t pid) {
  long long ns = 0;
  for (const auto& [tid, task] : ReadTasks(pid)) ns += task.cpu_ns;
  return ns;
}

// The four entries are x, y, width and height. A y of H-20 is 194 at extent 214 and 195 at 215, so
// the area can follow a moving edge.
std::array<int, 4> LabelRect(const std::vector<Coord>& label, int extent) {
  return {label[0].At(extent), label[1].At(extent), label[2].At(extent), label[3].At(extent)};
}

}  // namespace

void SweepExtent(Session& session) {
  WindowWatch& watch = session.watch;
  const Options& o = session.options;
  JsonObject& out = session.out;
  std::vector<long long> steps;
  steps.reserve(static_cast<std::size_t>(o.steps));
  int extent = o.height;
  if (o.key) watch.Focus();
  if (o.click) {
    // Bring the pointer over the click point first and let the program
    // settle its hover state, so the first step is timed like the rest.
    int ox = 0, oy = 0;
    if (watch.Origin(&ox, &oy))
      MovePointer(watch.display(), ox + (*o.click)[0].At(extent), oy + (*o.click)[1].At(extent));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  std::string request_error;
  // A null result does not stop the sweep: the uses below test for it, and the reason goes out as
  // requests_error instead of the counts.
  std::unique_ptr<ImageRequestCount> requests =
      ImageRequestCount::Start(watch.display(), watch.target(), &request_error);
  // The program's own CPU time over the sweep: what of a step's time is the
  // program's work rather than the server's and the window manager's. Once
  // every living thread's (schedstat), once the whole process's user and
  // system time, ended threads included (/proc/PID/stat), beside its faults.
  const long long cpu_before = TotalCpuNs(session.pid);
  const ProcessCounters counters_before = ReadProcessCounters(session.pid);
  std::string failure;
  for (int s = 0; s < o.steps && failure.empty(); ++s) {
    // From a height of 214, three steps wait for 215, 216 and 217.
    const int next = extent + 1;
    std::vector<unsigned> label_before;
    // The label has no expected content, it just has to differ. So its pixels are kept at the old
    // extent, before the input that changes them.
    if (o.step_label) {
      const auto r = LabelRect(*o.step_label, extent);
      label_before = Grab(watch, r[0], r[1], r[2], r[3]);
      if (label_before.empty()) {
        failure = "label area unreadable before step " + std::to_string(s + 1);
        break;
      }
    }
    // The origin is asked for again because the window may have moved since the last step, and the
    // click point itself may depend on the extent.
    if (o.click) {
      int ox = 0, oy = 0;
      if (!watch.Origin(&ox, &oy)) {
        failure = "window lost";
        break;
      }
      MovePointer(watch.display(), ox + (*o.click)[0].At(extent), oy + (*o.click)[1].At(extent));
    }
    // Anything the pointer move stirred up is handled before the clock
    // starts.
    watch.Drain();

    const auto pressed = Clock::now();
    if (o.click)
      Click(watch.display());
    else
      PressKey(watch.display(), XK_space);
    Clock::time_point seen;
    // The checks go from shape to pixels to label and stop at the first that does not hold.
    // session.last keeps what that one saw, for the message if the time runs out.
    const bool done = watch.WaitFor(
        pressed + std::chrono::milliseconds(o.step_timeout_ms),
        [&] {
          if (!ShapeIs(watch, o.step_shape, next)) {
            session.last = "shape is " + DescribeShape(watch);
            return false;
          }
          if (!PixelsAre(watch, o.step_pixels, next, &session.last)) return false;
          if (o.step_label) {
            const auto r = LabelRect(*o.step_label, next);
            const auto now = Grab(watch, r[0], r[1], r[2], r[3]);
            if (now.empty() || now == label_before) {
              session.last = "label unchanged";
              return false;
            }
          }
          return true;
        },
        session.gone, &seen, 5);
    if (!done) {
      failure = "step " + std::to_string(s + 1) + " to extent " + std::to_string(next) + " not seen: " + session.last;
      break;
    }
    steps.push_back(MicrosBetween(pressed, seen));
    extent = next;
    // Pumped after the step's time is stored, so the recording's own work stays out of it.
    if (requests) requests->Pump();
    if (o.step_gap_ms) std::this_thread::sleep_for(std::chrono::milliseconds(o.step_gap_ms));
  }
  const long long cpu_after = TotalCpuNs(session.pid);
  const ProcessCounters counters_after = ReadProcessCounters(session.pid);
  out.List("steps_us", steps);
  out.Number("steps_cpu_us", (cpu_after - cpu_before) / 1000);
  out.Number("steps_user_system_us", TicksToMicros(counters_after.Ticks() - counters_before.Ticks()));
  out.Number("steps_minor_faults", counters_after.minor_faults - counters_before.minor_faults);
  out.Number("steps_major_faults", counters_after.major_faults - counters_before.major_faults);
  // The counts are printed once the recording has ended without an error; otherwise the error text
  // takes their place.
  if (requests && !requests->Stop(2000)) request_error = "the recording did not end in 2 s";
  if (requests && request_error.empty()) {
    out.Number("steps_put_image", requests->put_image());
    out.Number("steps_shm_put_image", requests->shm_put_image());
    out.Number("steps_copy_area", requests->copy_area());
  } else {
    out.String("requests_error", request_error);
  }
  if (!failure.empty()) out.String("step_error", failure);
  const MemoryStatus end = ReadMemoryStatus(session.pid);
  out.Number("end_rss_kb", end.rss_kb);
  out.Number("end_hwm_kb", end.hwm_kb);
}
