#pragma once
// Inside the platform only: the sockets of the session bus's probe and
// stand-in, and the bus addresses they are reached at.
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <optional>
#include <string>

namespace session_bus {

using Clock = std::chrono::steady_clock;

// poll()'s timeout until `deadline`: -1 without one, 0 once it has passed.
int PollTimeout(std::optional<Clock::time_point> deadline);

// Waits until `fd` is ready for `events`; false once `deadline` has passed.
bool WaitFor(int fd, short events, std::optional<Clock::time_point> deadline);

// Sends all of `data` on a non-blocking socket, waiting for room until
// `deadline` (for ever without one).
bool SendAll(int fd, const std::string& data, std::optional<Clock::time_point> deadline = std::nullopt);

// Appends what can be read now; false once the peer has closed or failed.
bool ReadAvailable(int fd, std::string& buffer);

struct UnixAddress {
  sockaddr_un address{};
  socklen_t length = 0;
};

// `name` as a socket's address: a path, or a name in the abstract namespace;
// nullopt for one too long.
std::optional<UnixAddress> UnixSocketAddress(const std::string& name, bool abstract);

// A value of a bus address with what it may not hold as it is %XX-escaped.
std::string Escape(const std::string& value);

enum class Reached { kConnected, kRefused, kBusy, kUnknown };

// Connects as libdbus would: to the first of the address's entries that
// takes the connection. kUnknown for an entry of a kind only libdbus knows
// (tcp, launchd, unixexec, autolaunch), which is then left to it.
Reached ConnectTo(const std::string& address, int& fd);

}  // namespace session_bus
