#pragma once
// A Wayland desktop for one test: Weston with XWayland, its output one window
// on a private Xvfb (Weston's X11 backend), whose pointer is Weston's seat.
// The guides run as X clients of the XWayland, as they do in a Wayland
// session; what the user sees is the Xvfb's screen.
#include <X11/Xlib.h>
#include <sys/types.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "harness/harness.h"

namespace guides {

class WestonSession {
 public:
  // The output is `width` x `height`, on a plain background of `background`
  // with no panel. Throws std::runtime_error with Weston's log if Weston or
  // its XWayland does not come up.
  WestonSession(int width, int height, desk::Rgb background);
  ~WestonSession();
  WestonSession(const WestonSession&) = delete;
  WestonSession& operator=(const WestonSession&) = delete;

  desk::XSession& outer() { return *outer_; }
  Display* xwayland() const { return xwayland_; }
  const std::string& version() const { return version_; }  // "weston 10.0.1"
  std::string Log() const;

  // What a program started in this session gets: XWayland's DISPLAY and
  // Weston's WAYLAND_DISPLAY, in a Wayland session.
  std::map<std::string, std::string> Environment() const;
  desk::App Launch(const char* binary);

  // The program's viewable top-level window on XWayland; None if none comes.
  Window WaitForWindow(pid_t pid);
  // Where XWayland has the window: its top-left pixel on the root, and its size.
  std::optional<desk::Rect> Geometry(Window w);
  desk::Point XWaylandPointer();

  // Weston's pointer to `p` on its output. The X11 backend takes the Xvfb
  // pointer's motion, not its place: it is driven to the output's top-left
  // corner first, where Weston holds it, and from there to `p`.
  void MovePointer(desk::Point p);
  // A left click at `p` on XWayland (see the .cpp for why not through Weston).
  void Click(desk::Point p);

  // What Weston shows, (0, 0) at its output's top-left corner.
  desk::Image Screen();

 private:
  std::unique_ptr<desk::XSession> outer_;
  pid_t weston_pid_ = -1;
  std::string socket_;
  std::string log_path_;
  std::string xwayland_display_;
  std::string version_;
  Display* xwayland_ = nullptr;
};

}  // namespace guides
