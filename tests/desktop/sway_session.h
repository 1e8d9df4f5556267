#pragma once
// A sway session for one test: sway in its own defaults (a configuration of
// the test's with nothing in it), its output a window on a private Xvfb
// (wlroots' X11 backend, whose pointer and keys are sway's seat), and the
// programs as X clients of sway's XWayland. sway refuses to run as root: a
// root test runs it as `nobody`.
// Qt's headers come before Xlib's, whose Status and Bool macros break them.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <X11/Xlib.h>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "harness/harness.h"

namespace guides {

// sway cannot be started on this machine at all (not installed, or no
// unprivileged user to run it as): the test is skipped with the reason.
struct SwayUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One window's container in sway's tree.
struct SwayNode {
  QJsonObject node;       // as `swaymsg -t get_tree` gives it
  bool floating = false;  // in a workspace's floating_nodes
  std::string Describe() const;
};

class SwaySession {
 public:
  // Throws SwayUnavailable where sway cannot run, std::runtime_error with
  // sway's log if it or its XWayland does not come up.
  SwaySession();
  ~SwaySession();
  SwaySession(const SwaySession&) = delete;
  SwaySession& operator=(const SwaySession&) = delete;

  desk::XSession& host() { return *host_; }
  Display* xwayland() const { return xwayland_; }
  const std::string& version() const { return version_; }  // "sway version 1.7"
  std::string Log() const;

  // A program started in the session: XWayland's DISPLAY, sway's Wayland socket.
  desk::App Launch(const char* binary);
  // The program's viewable top-level window on XWayland; None if none comes.
  Window WaitForWindow(pid_t pid);
  // Where XWayland has the window: its top-left pixel on the root, and its size.
  std::optional<desk::Rect> Geometry(Window w);

  // sway's container of the X window, from its tree now; nothing if sway does
  // not (yet) hold one.
  std::optional<SwayNode> NodeOf(Window w);
  // `swaymsg -t TYPE -r` against this sway; throws if swaymsg fails.
  std::string Ask(const std::string& type);

 private:
  void Start();
  void AnnounceXWayland();
  void Stop();

  std::unique_ptr<desk::XSession> host_;
  std::filesystem::path dir_;  // the sway user's own: its runtime dir, config, log
  pid_t sway_pid_ = -1;
  std::string log_path_;
  std::string ipc_socket_;
  std::string wayland_socket_;
  std::string xwayland_display_;
  std::string version_;
  Display* xwayland_ = nullptr;
};

}  // namespace guides
