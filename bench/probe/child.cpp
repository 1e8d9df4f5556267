/*
 * Spawns the measured program, checks for its end without blocking, and shuts it down by rising
 * degrees of force. EndChild first asks the window to close, then sends SIGTERM, then SIGKILL,
 * with a polled grace period after the first two. ChildGone reaps the child as it detects the end,
 * and DescribeExit turns the wait status into words.
 */
#include "child.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

std::string StartChild(const std::vector<std::string>& command, const std::string& log, int display_fd, pid_t* pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // Spawn actions run in order, so descriptor 1 is already the log here and 2 becomes a copy of
  // it.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addclose(&actions, display_fd);
  std::vector<char*> args;
  for (const auto& arg : command) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // The path in args[0] is used as given, without a PATH search. The error number is the return
  // value, so errno is not consulted.
  const int spawned = posix_spawn(pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return "cannot start " + command[0] + ": " + std::strerror(spawned);
  return "";
}

bool ChildGone(pid_t pid, int* status) {
  const pid_t r = waitpid(pid, status, WNOHANG);
  // 0 from waitpid means still running; ECHILD means there is no such child left to wait for.
  return r == pid || (r < 0 && errno == ECHILD);
}

std::string DescribeExit(int status) {
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("killed by signal ") + strsignal(WTERMSIG(status));
  return "ended";
}

std::string EndChild(WindowWatch& watch, pid_t pid, bool exited, int status) {
  if (exited) return DescribeExit(status);
  if (watch.target()) watch.AskToClose();
  const auto wait = [&](int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
      if (ChildGone(pid, &status)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  };
  if (wait(3000)) return "closed: " + DescribeExit(status);
  kill(pid, SIGTERM);
  if (wait(2000)) return "did not close, terminated";
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return "did not close, killed";
}
