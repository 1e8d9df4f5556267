// A private X display for one test: an Xvfb server, optionally the openbox
// window manager, and this process's own connection to it.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "harness/types.h"
#include "harness/wait.h"

namespace desk {

namespace detail {
struct SpawnOptions;
}  // namespace detail

// One X protocol error that arrived on a session's connection. Errors never end
// the test process: windows of the program under test may vanish while the
// harness looks at them, and the query that hit one just reports nothing.
struct XErrorRecord {
  unsigned long serial = 0;
  int error_code = 0;
  int request_code = 0;
  int minor_code = 0;
  unsigned long resource = 0;
  std::string text;  // the server's name for the error, e.g. "BadWindow (invalid Window parameter)"
};

// The window manager a session runs. openbox is the house's; xfwm4 (Xfce's)
// stands for the big desktops' reparenting, compositing managers. mutter
// (GNOME's) is a Wayland compositor: it runs nested, its output a window on the
// session's X server, whose pointer and keyboard are its seat; the programs
// run as clients of its XWayland, as in a GNOME session.
enum class WindowManager { kNone, kOpenbox, kXfwm4, kMutter };

// The manager a test gets when it asks for one without naming it: the one
// DESK_WINDOW_MANAGER names ("openbox", "xfwm4" or "mutter"), openbox when it
// is unset.
// Throws std::invalid_argument for any other name.
WindowManager DefaultWindowManager();
const char* WindowManagerName(WindowManager wm);

// The X server a session runs. Xvfb keeps one RandR monitor whatever
// `xrandr --setmonitor` asks; Xorg on its dummy video driver takes them, so a
// test can put monitors side by side.
enum class XServer { kXvfb, kXorgDummy };

// The X server's screen: its depth, and further server arguments (e.g. "-cc",
// "5": a DirectColor default visual on Xvfb).
struct ScreenOptions {
  int depth = 24;
  std::vector<std::string> server_arguments;
  XServer server = XServer::kXvfb;
  // Xorg's dummy screen starts at the session's size with one output, DUMMY0,
  // over all of it; `xrandr --fb` may grow it up to this size.
  int max_width = 3840, max_height = 2048;
};

class XSession {
 public:
  // Starts `Xvfb -displayfd ... -screen 0 WxHx24 -nolisten tcp` on a display
  // number the server picks itself (so tests run in parallel), protected by a
  // fresh random cookie, at 96 dpi, with a plain black root; opens a
  // connection; starts the session's own D-Bus session bus; and if asked
  // starts the window manager (with its stock configuration) and waits until
  // it manages the screen. Throws std::runtime_error with the server's, bus's
  // or window manager's log if any fails to come up: a test never runs
  // silently without the manager it asked for.
  XSession(int width, int height, WindowManager wm);
  // On a screen of another depth or visual: `-screen 0 WxHxDEPTH`, then
  // screen.server_arguments. With XServer::kXorgDummy, Xorg runs in Xvfb's
  // place with a configuration of the session's own (xorg.conf, its log
  // xorg.log, both in dir()), sharing the console's VT so that several run at
  // once; it opens the console (/dev/tty0), so it needs root.
  XSession(int width, int height, WindowManager wm, ScreenOptions screen);
  // With `window_manager`, the DefaultWindowManager().
  explicit XSession(int width = 1920, int height = 1080, bool window_manager = true);
  // Closes the connection, ends the window manager and the server and reaps
  // them, and removes the session's private directory.
  ~XSession();

  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // The display the programs' windows are on, and its root: the X server's
  // own, or under mutter its XWayland (rootless: its root has no pixels).
  Display* dpy() const { return dpy_; }
  Window root() const { return root_; }
  // The display a user looks at and presses: the X server the session started.
  // Under mutter that server shows mutter's output at (0, 0), the same size as
  // XWayland's root, and its input is mutter's seat; otherwise it is dpy().
  Display* host_dpy() const { return host_dpy_ ? host_dpy_ : dpy_; }
  Window host_root() const { return host_dpy_ ? host_root_ : root_; }
  // Whether the programs' display sits inside a compositor nested on the host.
  bool nested() const { return host_dpy_ != nullptr; }
  // Under mutter its Wayland socket's name (in XDG_RUNTIME_DIR), else "".
  const std::string& wayland_display() const { return wayland_display_; }
  // Under mutter: the programs' window the seat's pointer last moved over, and
  // its place on that window, as desk::MovePointer last put it there.
  struct SeatPointerMark {
    Window window = None;
    Point on_window;
  };
  SeatPointerMark& seat_pointer_mark() { return seat_pointer_mark_; }
  int width() const { return width_; }
  int height() const { return height_; }
  const std::string& display_name() const { return display_name_; }  // ":N", dpy()'s
  // The cookie file a client needs to connect to display_name() (XAUTHORITY).
  const std::string& xauthority() const { return xauthority_; }
  // Private directory for this session's files ($TMPDIR/desk-session-PID-*);
  // removed at teardown, or by a later session if this process crashed.
  const std::filesystem::path& dir() const { return dir_; }
  // HOME (with XDG_CONFIG_HOME=home/.config etc.) given to the window manager
  // and to launched programs, so a test never reads or writes the real user's
  // settings. Tests may put settings files here before launching.
  const std::filesystem::path& home() const { return home_; }
  bool has_window_manager() const { return wm_pid_ > 0; }
  WindowManager window_manager() const { return wm_; }
  pid_t xvfb_pid() const { return xvfb_pid_; }  // the X server's, Xvfb's or Xorg's
  pid_t wm_pid() const { return wm_pid_; }
  // The session's own D-Bus session bus (dbus-daemon --session, listening in
  // dir()), started with the server and stopped with it.
  pid_t bus_pid() const { return bus_pid_; }
  const std::string& bus_address() const { return bus_address_; }
  // Under mutter: how long a motion through its seat has lately taken to reach
  // XWayland, the longest lately seen (kept by the harness's input).
  Duration seat_lag() const { return seat_lag_; }
  void set_seat_lag(Duration lag) { seat_lag_ = lag; }
  // Time from the constructor's start until the display (and WM) were ready.
  Duration startup_time() const { return startup_time_; }

  // The environment a program on this display gets: this process's own, with
  // DISPLAY, XAUTHORITY, HOME, the XDG base directories and
  // DBUS_SESSION_BUS_ADDRESS pointing at this session, XDG_SESSION_TYPE=x11,
  // and WAYLAND_DISPLAY removed (so nothing reaches the desktop the tests were
  // started from); under mutter WAYLAND_DISPLAY names mutter's socket and
  // XDG_SESSION_TYPE is wayland, as in a GNOME session. `extra` is applied
  // last and wins.
  std::vector<std::string> ProgramEnvironment(const std::map<std::string, std::string>& extra = {}) const;

  // Ends the window manager and starts the same one again, as when a user
  // restarts it or it crashes and comes back; returns once the new one manages
  // the screen (the windows already there included). Not under mutter, whose
  // XWayland and every program on it go with it: std::logic_error.
  void RestartWindowManager();
  // Kills the window manager (as when it crashes) and returns once its
  // selection is gone; has_window_manager() is false from then on. Not under
  // mutter (std::logic_error).
  void KillWindowManager();
  // Takes the X server away under the programs on it. The harness's own
  // connection is closed first, so nothing of the session but its processes
  // can be used afterwards.
  void EndServer();

  // A further connection to the display, for a helper that needs its own
  // (one served from another thread); nullptr if it cannot be opened. The
  // caller closes it.
  Display* OpenConnection() const;

  // Interned atom, cached.
  Atom atom(std::string_view name);

  // X errors received on this connection and not claimed by an ErrorTrap.
  std::vector<XErrorRecord> TakeErrors();

 private:
  void Start();
  std::vector<std::string> ServerCommand(int ready_fd, std::string& log);
  void StartSessionBus();
  void StartWindowManager();
  void StartNestedMutter(const std::string& log);
  // One try: "" once its XWayland is open as dpy(), else what failed.
  std::string StartMutterOnce(const detail::SpawnOptions& o, const std::string& report, const std::string& log);
  void EndMutter();
  bool WindowManagerReady();
  bool ProbeWindowManaged();
  void Shutdown();

  int width_;
  int height_;
  WindowManager wm_;
  ScreenOptions screen_;
  std::filesystem::path dir_;
  std::filesystem::path home_;
  std::string display_name_;
  std::string xauthority_;
  std::string cookie_;
  pid_t xvfb_pid_ = -1;
  pid_t wm_pid_ = -1;
  pid_t bus_pid_ = -1;
  std::string bus_address_;
  Display* dpy_ = nullptr;
  Window root_ = 0;
  Duration startup_time_{0};
  std::map<std::string, Atom, std::less<>> atoms_;
  // Under mutter: the X server's connection and root, and mutter's socket.
  Display* host_dpy_ = nullptr;
  Window host_root_ = 0;
  std::string wayland_display_;
  Duration seat_lag_{0};
  SeatPointerMark seat_pointer_mark_;
};

// Catches the X errors caused by the requests made while it lives:
//   ErrorTrap trap(session);  XGetWindowAttributes(...);  if (trap.Failed()) ...
class ErrorTrap {
 public:
  explicit ErrorTrap(XSession& session);
  // On one of the session's connections, dpy() or host_dpy().
  ErrorTrap(XSession& session, Display* connection);
  // Waits until the server has answered every request sent since the trap was
  // made; true if any of them failed. Those errors are consumed.
  bool Failed();

 private:
  Display* connection_;
  unsigned long first_serial_;
};

}  // namespace desk
