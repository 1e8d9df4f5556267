/*
 * Starts a program through detail::Spawn with its output captured in files under the session's
 * directory, then follows it by pid. Running, WaitForWindow and WaitExit can each be the call that
 * collects the exit status; pid_, reaped_ and status_ carry the result between them, so later
 * calls answer from the stored status. Once reaped_ is set nothing waits for or signals the pid
 * again, because the kernel may give the number to another process.
 */
#include "harness/app.h"

#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <cstring>
#include <sstream>

#include "harness/process.h"
#include "harness/query.h"

namespace desk {

std::ostream& operator<<(std::ostream& os, const ExitStatus& s) {
  switch (s.kind) {
    case ExitStatus::Kind::kExited: return os << "exited with " << s.code;
    case ExitStatus::Kind::kSignaled: return os << "killed by signal " << s.code << " (" << strsignal(s.code) << ")";
    case ExitStatus::Kind::kTimedOut: return os << "did not exit in time (killed)";
  }
  return os;
}

App::App(XSession& x, const std::string& path, const std::vector<std::string>& args,
         const std::map<std::string, std::string>& extra_env)
    : x_(&x), path_(path) {
  // Shared by every App in the test process, so two programs in one session write to app1.out and
  // app2.out, not over each other's files.
  static std::atomic<int> counter{0};
  const std::string stem = (x.dir() / ("app" + std::to_string(++counter))).string();
  stdout_path_ = stem + ".out";
  stderr_path_ = stem + ".err";
  detail::SpawnOptions o;
  o.argv.push_back(path);
  o.argv.insert(o.argv.end(), args.begin(), args.end());
  o.env = x.ProgramEnvironment(extra_env);
  o.stdout_path = stdout_path_;
  o.stderr_path = stderr_path_;
  pid_ = detail::Spawn(o);
}

App::App(App&& other) noexcept
    : x_(other.x_),
      path_(std::move(other.path_)),
      pid_(other.pid_),
      reaped_(other.reaped_),
      status_(other.status_),
      stdout_path_(std::move(other.stdout_path_)),
      stderr_path_(std::move(other.stderr_path_)) {
  // Disarms the moved-from object: with pid_ at -1 its destructor does not terminate the program
  // the new object now owns.
  other.pid_ = -1;
}

App::~App() {
  if (pid_ > 0 && !reaped_) detail::Terminate(pid_, Duration(1000));
}

void App::Reap(int st) {
  reaped_ = true;
  if (WIFEXITED(st)) {
    status_ = {ExitStatus::Kind::kExited, WEXITSTATUS(st)};
  } else if (WIFSIGNALED(st)) {
    status_ = {ExitStatus::Kind::kSignaled, WTERMSIG(st)};
  }
}

bool App::Running() {
  if (pid_ <= 0 || reaped_) return false;
  // A zero timeout makes this a poll, and a status found here is stored for a later WaitExit.
  if (auto st = detail::WaitPid(pid_, Duration(0))) {
    Reap(*st);
    return false;
  }
  return true;
}

std::vector<Window> App::Windows() { return pid_ > 0 ? WindowsOfPid(*x_, pid_) : std::vector<Window>{}; }

Window App::WaitForWindow(Duration timeout) {
  Window found = None;
  WaitUntil(
      [&] {
        auto w = Windows();
        if (!w.empty()) {
          found = w.front();
          return true;
        }
        // Stops the wait early when the program has died; found is then still None.
        return !Running();
      },
      timeout);
  return found;
}

ExitStatus App::WaitExit(Duration timeout) {
  if (pid_ <= 0) return status_;
  if (!reaped_) {
    if (auto st = detail::WaitPid(pid_, timeout)) {
      Reap(*st);
    } else {
      detail::Terminate(pid_, Duration(0));
      reaped_ = true;
      status_ = {ExitStatus::Kind::kTimedOut, 0};
    }
  }
  return status_;
}

void App::Signal(int sig) {
  if (pid_ > 0 && !reaped_) detail::SignalGroup(pid_, sig);
}

std::string App::Stdout() const { return detail::FileTail(stdout_path_, 1 << 20); }
std::string App::Stderr() const { return detail::FileTail(stderr_path_, 1 << 20); }

std::string App::Describe() {
  std::ostringstream s;
  s << path_ << " (pid " << pid_ << ") ";
  if (Running()) {
    s << "is running";
  } else {
    s << status_;
  }
  const std::string err = detail::FileTail(stderr_path_, 2000);
  if (!err.empty()) s << "; stderr:\n" << err;
  return s.str();
}

}  // namespace desk
