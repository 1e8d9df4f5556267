/*
 * Turns the text of a bus address into a connected Unix socket, and escapes values for such a
 * text. ConnectTo takes the entries from left to right, undoes the escapes in each value, builds
 * the socket address and stops at the first that connects. How it fails matters to the callers: a
 * busy bus is worth another try, a refused or unknown one is left to the toolkit at the start.
 */
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/qt/session_bus_socket.h"

namespace session_bus {

namespace {

// An address value with its %XX escapes undone; nullopt for a broken escape.
std::optional<std::string> Unescape(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '%') {
      out.push_back(value[i]);
      continue;
    }
    // Both digits must lie inside the value, so "%2f" passes with i + 2 = 2 and size 3, while a
    // lone "%2" is broken. With the digits checked here, stoi below cannot throw.
    if (i + 2 >= value.size() || !std::isxdigit(static_cast<unsigned char>(value[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(value[i + 2])))
      return std::nullopt;
    out.push_back(static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16)));
    i += 2;
  }
  return out;
}

}  // namespace

std::string Escape(const std::string& value) {
  std::string out;
  for (unsigned char c : value) {
    if (std::isalnum(c) || std::strchr("-_/.*", c) != nullptr) {
      out.push_back(static_cast<char>(c));
    } else {
      // Room for the percent sign, two digits and the NUL: a space becomes "%20".
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02x", c);
      out += hex;
    }
  }
  return out;
}

std::optional<UnixAddress> UnixSocketAddress(const std::string& name, bool abstract) {
  UnixAddress a;
  a.address.sun_family = AF_UNIX;
  const std::string bytes = abstract ? std::string(1, '\0') + name : name;
  // Equality is refused too, which keeps a byte for the path's NUL: with the 108 bytes Linux has,
  // the longest path is 107.
  if (bytes.size() >= sizeof a.address.sun_path) return std::nullopt;
  std::memcpy(a.address.sun_path, bytes.data(), bytes.size());
  // A path ends in its NUL; an abstract name is as long as its bytes.
  a.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + bytes.size() + (abstract ? 0 : 1));
  return a;
}

// Sets fd only with kConnected, and the caller then owns it.
Reached ConnectTo(const std::string& address, int& fd) {
  bool busy = false;
  std::size_t start = 0;
  // The last entry leaves start at size + 1, which ends the loop. An empty address has no entry to
  // try and comes back as kRefused.
  while (start <= address.size()) {
    std::size_t end = address.find(';', start);
    if (end == std::string::npos) end = address.size();
    const std::string entry = address.substr(start, end - start);
    start = end + 1;
    if (entry.empty()) continue;
    const std::size_t colon = entry.find(':');
    if (colon == std::string::npos || entry.substr(0, colon) != "unix") return Reached::kUnknown;
    std::string path, abstract;
    std::size_t at = colon + 1;
    while (at < entry.size()) {
      std::size_t comma = entry.find(',', at);
      if (comma == std::string::npos) comma = entry.size();
      const std::string pair = entry.substr(at, comma - at);
      at = comma + 1;
      const std::size_t eq = pair.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = pair.substr(0, eq);
      const std::optional<std::string> value = Unescape(pair.substr(eq + 1));
      if (!value) return Reached::kUnknown;
      if (key == "path") path = *value;
      if (key == "abstract") abstract = *value;
    }
    if (path.empty() && abstract.empty()) return Reached::kUnknown;
    // An entry that names both is taken by its path.
    const std::optional<UnixAddress> a =
        path.empty() ? UnixSocketAddress(abstract, true) : UnixSocketAddress(path, false);
    if (!a) return Reached::kUnknown;
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) return Reached::kRefused;
    if (connect(s, reinterpret_cast<const sockaddr*>(&a->address), a->length) == 0) {
      fd = s;
      return Reached::kConnected;
    }
    // A full queue of connections waiting for the daemon: libdbus would wait.
    busy |= errno == EAGAIN;
    // Closed only after errno has been read, since close may change it.
    close(s);
  }
  return busy ? Reached::kBusy : Reached::kRefused;
}

}  // namespace session_bus
