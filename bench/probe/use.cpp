/*
 * Carries out clicks and key presses on the watched window and judges each by its visible effect.
 * TakeAction records the state beforehand, sends the input and gives WaitFor a predicate that
 * compares the present state with the recorded one. DriveUse runs this over the configured list
 * and stops at the first failure. Failures travel back as text, the empty string meaning success.
 */
#include <thread>

#include "input.h"
#include "look.h"
#include "session.h"

namespace {

struct Place {
  int x = 0, y = 0, w = 0, h = 0;
};

// On false the place may be half filled, since Size is not asked once Origin has failed.
bool PlaceOf(WindowWatch& watch, Place* place) {
  return watch.Origin(&place->x, &place->y) && watch.Size(&place->w, &place->h);
}

// Completes the sentence "... did not ... in N ms" in TakeAction.
const char* Aim(UseAction::Expect expect) {
  using E = UseAction::Expect;
  switch (expect) {
    case E::kNothing: return "";
    case E::kResized: return "resize the window";
    case E::kMoved: return "move the window";
    case E::kOpened: return "open a window";
    case E::kClosed: return "close the program's other windows";
    case E::kChanged: return "change the window";
  }
  return "";
}

}  // namespace

std::string TakeAction(Session& session, const UseAction& action, const std::string& which, int hover_ms) {
  using E = UseAction::Expect;
  WindowWatch& watch = session.watch;
  const int extent = session.options.height;
  Place before;
  if (!PlaceOf(watch, &before)) return "window lost before " + which;
  // The pointer moves before the baselines below are taken, so a highlight already drawn under it
  // does not count as the click's effect.
  if (action.click) {
    MovePointer(watch.display(), before.x + (*action.click)[0].At(extent), before.y + (*action.click)[1].At(extent));
    watch.Drain();
    if (hover_ms) {
      std::this_thread::sleep_for(std::chrono::milliseconds(hover_ms));
      watch.Drain();
    }
  }
  // Windows already open are allowed for: with one showing, kOpened needs two.
  const std::size_t others_before = watch.OtherWindows().size();
  std::vector<unsigned> image_before;
  std::string shape_before;
  if (action.expect == E::kChanged) {
    image_before = Grab(watch, 0, 0, before.w, before.h);
    shape_before = DescribeShape(watch);
  }
  if (action.click)
    Click(watch.display());
  else
    PressKey(watch.display(), action.key, action.modifiers);

  auto effect = [&] {
    Place now;
    switch (action.expect) {
      // Passes at the first quiet check, so such an action is not waited for.
      case E::kNothing: return true;
      case E::kResized: return PlaceOf(watch, &now) && (now.w != before.w || now.h != before.h);
      case E::kMoved: return PlaceOf(watch, &now) && (now.x != before.x || now.y != before.y);
      case E::kOpened: return watch.OtherWindows().size() > others_before;
      case E::kClosed: return watch.OtherWindows().empty();
      case E::kChanged:
        // The image is fetched only if the shape is unchanged, and at the old size, so that both
        // grabs cover the same area.
        return DescribeShape(watch) != shape_before || Grab(watch, 0, 0, before.w, before.h) != image_before;
    }
    return false;
  };
  const int timeout_ms = session.options.timeout_ms;
  Clock::time_point when;
  // A false result means either an ended program or a timeout; gone() tells which.
  if (!watch.WaitFor(Clock::now() + std::chrono::milliseconds(timeout_ms), effect, session.gone, &when))
    return session.gone() ? which
                          : which + " did not " + Aim(action.expect) + " in " + std::to_string(timeout_ms) + " ms";
  return "";
}

std::string DriveUse(Session& session) {
  WindowWatch& watch = session.watch;
  const Options& o = session.options;
  Place first;
  if (!PlaceOf(watch, &first)) return "window lost before the mixed use";
  int done = 0;
  for (const UseAction& action : o.use) {
    const std::string which = "action " + std::to_string(done + 1) + " (" + action.text + ")";
    if (auto failure = TakeAction(session, action, which, 0); !failure.empty()) return failure;
    // Events that pile up during the sleep are handled before the next action takes its baselines.
    std::this_thread::sleep_for(std::chrono::milliseconds(o.settle_ms));
    watch.Drain();
    ++done;
    if (!o.use_snaps.empty()) WriteScreenSnap(watch, o.use_snaps + "-" + std::to_string(done) + ".ppm", 160);
  }
  Place last;
  if (!PlaceOf(watch, &last)) return "window lost after the mixed use";
  // Written before the check for other windows, so these figures are there even when that check
  // fails.
  session.out.Number("use_actions", done);
  session.out.List("use_from", {first.x, first.y, first.w, first.h});
  session.out.List("use_to", {last.x, last.y, last.w, last.h});
  if (const auto others = watch.OtherWindows(); !others.empty())
    return "after the mixed use the program still shows " + std::to_string(others.size()) +
           " other window(s): a list left open or an error box";
  return "";
}
