#pragma once
// The probe's view of the program through the X server: it follows the new
// top-levels until the program's own is mapped, and then waits, event by
// event, for whatever a measurement needs to see.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <sys/types.h>

#include <functional>
#include <vector>

#include "clock.h"

class WindowWatch {
 public:
  explicit WindowWatch(Display* display);

  Display* display() const { return display_; }
  Window root() const { return root_; }
  Window target() const { return target_; }
  Visual* visual() const { return visual_; }
  Clock::time_point mapped_at() const { return mapped_at_; }
  bool has_shape() const { return has_shape_; }
  bool has_test() const { return has_test_; }

  void WatchRoot();
  void SetChild(pid_t pid) { child_ = pid; }
  void SetNudge(int us) { nudge_us_ = us; }

  // Waits until ready() holds. ready() is evaluated after every batch of
  // events, and every fallback_ms without one in case an event was missed.
  // On success *when is the time just before the check that passed, and the
  // check only counts if no event came in while it ran: every change that
  // matters (map, shape, drawing) sends one, so a quiet check means the
  // state it saw was already there when it began. The check's own round
  // trips are thus not counted, and nothing that happened during them is
  // dated too early.
  //
  // While it waits it sends the server a NoOp every nudge interval. Xvfb
  // with openbox on it and no other client talking can leave the window
  // manager's part of a change unserved until some client sends anything at
  // all; on a desktop something always does. Without the nudge a few per
  // cent of changes would wait for the probe's next fallback check.
  bool WaitFor(Clock::time_point deadline, const std::function<bool()>& ready, const std::function<bool()>& abort,
               Clock::time_point* when, int fallback_ms = 20);
  // Handles whatever the server has sent so far, and no more.
  void Drain();

  bool Viewable();
  bool Origin(int* x, int* y);
  bool Size(int* w, int* h);
  void Focus();
  // The child's viewable windows other than the one watched: its popups
  // (the open list of a drop-down) among the top-levels, and its other
  // managed windows (an error box) one level down, in the window manager's
  // frames.
  std::vector<Window> OtherWindows();
  void AskToClose();

 private:
  void Handle(const XEvent& event);
  bool WindowOfChild(Window w);
  void Track(Window w);
  void Recheck(Window w);

  Display* display_;
  Window root_;
  Atom net_wm_pid_, protocols_, delete_window_;
  bool has_shape_ = false;
  bool has_damage_ = false;
  bool has_test_ = false;
  pid_t child_ = 0;
  std::vector<Window> seen_;
  Window target_ = None;
  Visual* visual_ = nullptr;
  Damage damage_ = 0;
  bool mapped_seen_ = false;
  Clock::time_point mapped_at_;
  const bool debug_;
  int nudge_us_ = 250;
};
