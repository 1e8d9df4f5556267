#include "weston_session.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "harness/process.h"
#include "xwayland_queries.h"

namespace guides {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

WestonSession::WestonSession(int width, int height, desk::Rgb background)
    : outer_(std::make_unique<desk::XSession>(width, height, desk::WindowManager::kNone)) {
  const std::string config = (outer_->dir() / "weston.ini").string();
  {
    char colour[16];
    std::snprintf(colour, sizeof colour, "0xff%02x%02x%02x", background.r, background.g, background.b);
    std::ofstream out(config);
    out << "[shell]\nbackground-color=" << colour << "\npanel-position=none\nlocking=false\n";
  }
  socket_ = "wayland-guides";
  log_path_ = (outer_->dir() / "weston.log").string();
  // Weston takes a free display number for XWayland by the lock files in
  // /tmp; where another server still answers on it (a busy machine, one with
  // several suites at once), it is started again, for as long as a start may
  // take.
  const auto deadline = std::chrono::steady_clock::now() + desk::kStartTimeout;
  for (;;) {
    desk::detail::SpawnOptions o;
    o.argv = {"weston",
              "--backend=x11-backend.so",
              "--use-pixman",
              "--xwayland",
              "--socket=" + socket_,
              "--width=" + std::to_string(width),
              "--height=" + std::to_string(height),
              "--idle-time=0",
              "--config=" + config};
    o.env = outer_->ProgramEnvironment();
    o.stdout_path = o.stderr_path = log_path_;
    std::remove(log_path_.c_str());  // so that no earlier try's words are read as this one's
    weston_pid_ = desk::detail::Spawn(o);

    // Weston says where XWayland listens once it is up; XWayland itself
    // starts at the first connection.
    const std::regex listening(R"(xserver listening on display (:[0-9]+))");
    std::smatch m;
    std::string log;
    if (!desk::WaitUntil([&] { return std::regex_search(log = ReadFile(log_path_), m, listening); },
                         desk::kStartTimeout))
      throw std::runtime_error("Weston did not come up:\n" + desk::detail::FileTail(log_path_));
    xwayland_display_ = m[1];
    std::smatch v;
    if (std::regex_search(log, v, std::regex(R"(weston [0-9]+\.[0-9]+\.[0-9]+)"))) version_ = v[0];
    xwayland_ = XOpenDisplay(xwayland_display_.c_str());
    if (xwayland_ != nullptr) break;
    if (std::chrono::steady_clock::now() >= deadline)
      throw std::runtime_error("cannot open XWayland's display " + xwayland_display_ + ":\n" +
                               desk::detail::FileTail(log_path_));
    desk::detail::Terminate(weston_pid_, desk::Duration(3000));
    weston_pid_ = 0;
  }
  // Programs are started once Weston's X window manager runs.
  const Atom wm = XInternAtom(xwayland_, "WM_S0", False);
  if (!desk::WaitUntil([&] { return XGetSelectionOwner(xwayland_, wm) != None; }, desk::kStartTimeout))
    throw std::runtime_error("Weston's X window manager did not start:\n" + desk::detail::FileTail(log_path_));
}

// The connection is closed while its server still runs, then Weston is ended. outer_ is a member,
// so it is destroyed after this body and outlives Weston.
WestonSession::~WestonSession() {
  if (xwayland_ != nullptr) XCloseDisplay(xwayland_);
  if (weston_pid_ > 0) desk::detail::Terminate(weston_pid_, desk::Duration(3000));
}

std::string WestonSession::Log() const { return desk::detail::FileTail(log_path_); }

std::map<std::string, std::string> WestonSession::Environment() const {
  return {{"DISPLAY", xwayland_display_}, {"WAYLAND_DISPLAY", socket_}, {"XDG_SESSION_TYPE", "wayland"}};
}

desk::App WestonSession::Launch(const char* binary) { return desk::App(*outer_, binary, {}, Environment()); }

Window WestonSession::WaitForWindow(pid_t pid) { return WaitForWindowOf(xwayland_, pid, Framing::kInFrame); }

std::optional<desk::Rect> WestonSession::Geometry(Window w) { return RootGeometry(xwayland_, w); }

desk::Point WestonSession::XWaylandPointer() {
  Window root = None, child = None;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  XQueryPointer(xwayland_, DefaultRootWindow(xwayland_), &root, &child, &rx, &ry, &wx, &wy, &mask);
  return {rx, ry};
}

void WestonSession::MovePointer(desk::Point p) {
  // Going to the far corner first makes the next move span the whole output, even if the pointer
  // already was at (0, 0). At 800 x 600 that move is (-799, -599), enough to reach the corner from
  // anywhere.
  desk::MovePointer(*outer_, outer_->width() - 1, outer_->height() - 1);
  desk::MovePointer(*outer_, 0, 0);
  desk::MovePointer(*outer_, p);
}

void WestonSession::Click(desk::Point p) {
  // Through XWayland's own XTest, and Weston's pointer left where it is:
  // Weston 14's X11 backend takes a press through the Xvfb as one at twice
  // the pointer's place (XWayland's pointer jumps off the window and the
  // press never reaches it), and Weston's motions, which reach XWayland late,
  // would take the pointer away between the press and its release.
  XTestFakeMotionEvent(xwayland_, -1, p.x, p.y, CurrentTime);
  XTestFakeButtonEvent(xwayland_, Button1, True, CurrentTime);
  XTestFakeButtonEvent(xwayland_, Button1, False, CurrentTime);
  XSync(xwayland_, False);
}

desk::Image WestonSession::Screen() { return desk::Screenshot(*outer_, {0, 0, outer_->width(), outer_->height()}); }

}  // namespace guides
