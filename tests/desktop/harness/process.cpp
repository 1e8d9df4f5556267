#include "harness/process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace desk::detail {
namespace {

// Only async-signal-safe calls from here until exec: the test process may have
// threads, and any of them may hold malloc's lock at the fork.
[[noreturn]] void ChildAfterFork(const SpawnOptions& o, char* const* argv, char* const* envp, int in_fd, int out_fd,
                                 int err_fd, int report_fd, pid_t parent) {
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);  // the parent died before prctl took hold

  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGQUIT, SIGUSR1, SIGUSR2}) signal(sig, SIG_DFL);

  if (dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0) {
    int e = errno;
    (void)!write(report_fd, &e, sizeof e);
    _exit(127);
  }
  // Everything from 3 up is closed at exec, except what the caller passes on.
  if (syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) != 0) {
    long max = sysconf(_SC_OPEN_MAX);
    if (max < 0 || max > 65536) max = 65536;
    for (int fd = 3; fd < max; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  for (int fd : o.inherit_fds) fcntl(fd, F_SETFD, 0);
  fcntl(report_fd, F_SETFD, FD_CLOEXEC);

  execvpe(argv[0], argv, envp);
  int e = errno;
  (void)!write(report_fd, &e, sizeof e);
  _exit(127);
}

int OpenForChild(const std::string& path, int flags) {
  int fd = open(path.c_str(), flags | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  return fd;
}

}  // namespace

pid_t Spawn(const SpawnOptions& o) {
  if (o.argv.empty()) throw std::invalid_argument("Spawn: empty argv");
  std::vector<char*> argv, envp;
  for (const auto& a : o.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : o.env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  int in_fd = OpenForChild("/dev/null", O_RDONLY);
  int out_fd = -1, err_fd = -1;
  int report[2] = {-1, -1};
  auto close_all = [&] {
    for (int fd : {in_fd, out_fd, err_fd, report[0], report[1]})
      if (fd >= 0) close(fd);
  };
  try {
    out_fd = OpenForChild(o.stdout_path, O_WRONLY | O_CREAT | O_TRUNC);
    err_fd = OpenForChild(o.stderr_path, O_WRONLY | O_CREAT | O_TRUNC);
  } catch (...) {
    close_all();
    throw;
  }
  if (pipe2(report, O_CLOEXEC) != 0) {
    int e = errno;
    close_all();
    throw std::runtime_error(std::string("pipe2: ") + std::strerror(e));
  }

  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    int e = errno;
    close_all();
    throw std::runtime_error(std::string("fork: ") + std::strerror(e));
  }
  if (pid == 0) ChildAfterFork(o, argv.data(), envp.data(), in_fd, out_fd, err_fd, report[1], parent);

  // Also set the group from this side, so it exists before anyone signals it.
  setpgid(pid, pid);
  close(report[1]);
  report[1] = -1;
  int child_errno = 0;
  ssize_t n;
  do n = read(report[0], &child_errno, sizeof child_errno);
  while (n < 0 && errno == EINTR);
  close_all();
  if (n > 0) {
    WaitPid(pid, Duration(1000));
    throw std::runtime_error("cannot run " + o.argv[0] + ": " + std::strerror(child_errno));
  }
  return pid;
}

namespace {

// Waits until `pid` has ended, leaving it unreaped (a zombie keeps its pid and
// process group from being reused while we still signal them).
bool WaitEnded(pid_t pid, Duration timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    siginfo_t info{};
    int r = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    if (r == 0 && info.si_pid == pid) return true;
    if (r < 0 && errno != EINTR) return false;  // not our child, or already reaped
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::optional<int> Reap(pid_t pid) {
  int status = 0;
  pid_t r;
  do r = waitpid(pid, &status, 0);
  while (r < 0 && errno == EINTR);
  if (r != pid) return std::nullopt;
  return status;
}

}  // namespace

std::optional<int> WaitPid(pid_t pid, Duration timeout) {
  if (!WaitEnded(pid, timeout)) return std::nullopt;
  SignalGroup(pid, SIGKILL);
  return Reap(pid);
}

void SignalGroup(pid_t pid, int sig) {
  if (pid > 0) kill(-pid, sig);
}

int Terminate(pid_t pid, Duration grace) {
  if (pid <= 0) return -1;
  SignalGroup(pid, SIGTERM);
  WaitEnded(pid, grace);
  // Also whatever the child left running in its group; the unreaped leader
  // keeps the group id from being reused until now.
  SignalGroup(pid, SIGKILL);
  if (!WaitEnded(pid, Duration(5000))) return -1;
  auto st = Reap(pid);
  // A killed member lingers until the signal lands, and one forked just as
  // the group was signalled (openbox's autostart, say) never got it: the
  // session ends only when none is left.
  WaitUntil(
      [&] {
        const auto left = LiveGroupMembers(pid);
        for (pid_t member : left) kill(member, SIGKILL);
        return left.empty();
      },
      Duration(2000), Duration(2));
  return st ? *st : -1;
}

std::vector<pid_t> LiveGroupMembers(pid_t pgid) {
  std::vector<pid_t> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // Plain read(): the process may end while we read, and a stream would
    // throw on the ESRCH that follows.
    const int fd = open((entry.path() / "stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char buf[1024];
    const ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0) continue;
    const std::string stat(buf, static_cast<std::size_t>(n));
    const auto paren = stat.rfind(')');
    if (paren == std::string::npos) continue;
    std::istringstream rest(stat.substr(paren + 1));
    std::string state;
    long ppid = 0, pgrp = 0;
    if (rest >> state >> ppid >> pgrp && pgrp == pgid && state != "Z" && state != "X")
      found.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return found;
}

std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& set,
                                         const std::vector<std::string>& unset) {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) {
    std::string entry(*e);
    std::string name = entry.substr(0, entry.find('='));
    if (set.count(name)) continue;
    bool drop = false;
    for (const auto& u : unset) drop = drop || u == name;
    if (!drop) out.push_back(std::move(entry));
  }
  for (const auto& [name, value] : set) out.push_back(name + "=" + value);
  return out;
}

std::string DescribeWaitStatus(int status) {
  std::ostringstream s;
  if (status < 0) {
    s << "could not be reaped";
  } else if (WIFEXITED(status)) {
    s << "exited with " << WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    s << "killed by signal " << WTERMSIG(status) << " (" << strsignal(WTERMSIG(status)) << ")";
  } else {
    s << "wait status " << status;
  }
  return s.str();
}

std::string FileTail(const std::string& path, std::size_t max_bytes) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return "";
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (all.size() > max_bytes) all = "..." + all.substr(all.size() - max_bytes);
  return all;
}

}  // namespace desk::detail
