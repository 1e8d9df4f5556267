// A program under test, started on a session's display the way a user's
// desktop would start it.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "harness/wait.h"
#include "harness/xsession.h"

namespace desk {

struct ExitStatus {
  enum class Kind { kExited, kSignaled, kTimedOut };
  Kind kind = Kind::kTimedOut;
  int code = 0;  // the exit code, or the signal's number
  bool ok() const { return kind == Kind::kExited && code == 0; }
  bool exited(int with) const { return kind == Kind::kExited && code == with; }
  friend std::ostream& operator<<(std::ostream& os, const ExitStatus& s);
};

class App {
 public:
  // Runs `path` with `args` in its own process group, with the session's
  // ProgramEnvironment(extra_env), stdin from /dev/null and stdout/stderr
  // captured. Throws std::runtime_error if it cannot be executed at all.
  App(XSession& x, const std::string& path, const std::vector<std::string>& args = {},
      const std::map<std::string, std::string>& extra_env = {});
  // Kills the program (and its group) if it is still running. An App must not
  // outlive its XSession.
  ~App();

  App(App&& other) noexcept;
  App& operator=(App&&) = delete;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  pid_t pid() const { return pid_; }

  // The program's first top-level window (_NET_WM_PID == pid) once it is
  // viewable; None if the program exits first or the timeout passes.
  Window WaitForWindow(Duration timeout = kStartTimeout);
  // All its viewable top-level windows now, in mapping order.
  std::vector<Window> Windows();

  bool Running();
  // The exit status; on timeout the program is killed and kTimedOut returned.
  ExitStatus WaitExit(Duration timeout = kDefaultTimeout);
  // Sends `sig` to the program's process group.
  void Signal(int sig);

  std::string Stdout() const;
  std::string Stderr() const;
  // One paragraph for a failing assertion: pid, state, end of stderr.
  std::string Describe();

 private:
  void Reap(int wait_status);

  XSession* x_;
  std::string path_;
  pid_t pid_ = -1;
  bool reaped_ = false;
  ExitStatus status_{};
  std::string stdout_path_;
  std::string stderr_path_;
};

inline App Launch(XSession& x, const std::string& path, const std::vector<std::string>& args = {},
                  const std::map<std::string, std::string>& extra_env = {}) {
  return App(x, path, args, extra_env);
}

}  // namespace desk
