/*
 * Non-blocking socket input and output with an optional deadline. SendAll and WaitFor turn a full
 * or quiet socket into a bounded wait through PollTimeout, while ReadAvailable takes what is there
 * and never waits.
 */
#include "platform/qt/session_bus_socket.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/qt/session_bus_wire.h"

namespace session_bus {

int PollTimeout(std::optional<Clock::time_point> deadline) {
  if (!deadline) return -1;
  // Rounds down, so less than a millisecond left counts as passed.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
}

bool WaitFor(int fd, short events, std::optional<Clock::time_point> deadline) {
  for (;;) {
    const int timeout = PollTimeout(deadline);
    if (timeout == 0) return false;
    pollfd p{fd, events, 0};
    const int n = poll(&p, 1, timeout);
    // Also true for a hang-up or an error, which the caller's next read or send then reports.
    if (n > 0) return true;
    if (n == 0 || errno != EINTR) return false;
  }
}

bool SendAll(int fd, const std::string& data, std::optional<Clock::time_point> deadline) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    // MSG_NOSIGNAL turns a closed peer into an error return; SIGPIPE would by default end the
    // program.
    const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitFor(fd, POLLOUT, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

bool ReadAvailable(int fd, std::string& buffer) {
  char chunk[65536];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n > 0) {
      buffer.append(chunk, static_cast<std::size_t>(n));
      // Bounds what a peer can make us hold.
      if (buffer.size() > kMaxMessage + kMaxAuthLine) return false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

}  // namespace session_bus
