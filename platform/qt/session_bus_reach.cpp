/*
 * Walks one connection through the talk that proves the real bus is alive: authentication, hello,
 * the launcher's owner, the launcher's status. Step takes whatever has arrived and sends the next
 * question as soon as the awaited reply is in, so a caller may block in WaitAnswered or poll the
 * socket itself. Open must come first; any failure closes the socket, and Open can then start
 * again.
 */
#include "platform/qt/session_bus_reach.h"

#include <poll.h>
#include <unistd.h>

#include <optional>

#include "platform/qt/session_bus_wire.h"

namespace session_bus {

// Drops the old socket, its unread bytes and the awaited serial first, so a retry starts clean.
// Serials go on counting. Without a connection fd_ stays -1.
Reached BusReach::Open(const std::string& address) {
  Close();
  const Reached r = ConnectTo(address, fd_);
  if (r != Reached::kConnected) return r;
  const std::string uid = std::to_string(static_cast<unsigned>(geteuid()));
  // EXTERNAL wants the user id as the hex of its decimal digits: 1000 goes out as 31303030. The
  // NUL byte ahead of AUTH is part of the protocol.
  const std::string hex = Hex(reinterpret_cast<const unsigned char*>(uid.data()), uid.size());
  state_ = State::kAuth;
  if (!SendAll(fd_, std::string(1, '\0') + "AUTH EXTERNAL " + hex + "\r\n", Clock::now() + kHandOverTime)) {
    Close();
    return Reached::kRefused;
  }
  return r;
}

BusReach::Status BusReach::Step() {
  if (fd_ < 0) return Status::kFailed;
  // Nothing more is read once done: what comes later stays in the socket for whoever takes the
  // connection over.
  if (state_ == State::kDone) return Status::kAnswered;
  if (!ReadAvailable(fd_, in_)) return Fail();
  if (state_ == State::kAuth) {
    std::string line;
    const Taken taken = TakeLine(in_, line);
    if (taken != Taken::kOne) return taken == Taken::kBroken ? Fail() : Status::kWaiting;
    if (line.rfind("OK ", 0) != 0) return Fail();
    if (!SendAll(fd_, "BEGIN\r\n" + Call(kBusName, kBusPath, kBusName, "Hello", "", ""), Deadline())) return Fail();
    state_ = State::kHello;
  }
  for (;;) {
    std::string raw;
    Message m;
    const Taken taken = TakeMessage(in_, raw, m);
    if (taken == Taken::kBroken) return Fail();
    if (taken == Taken::kNoneYet) return state_ == State::kDone ? Status::kAnswered : Status::kWaiting;
    // Until the toolkit's match rules are given to the bus, nothing but
    // the answers and the bus's own word about our name comes this way.
    if ((m.type != kMethodReturn && m.type != kError) || m.reply_serial != waiting_for_) continue;
    if (state_ == State::kHello) {
      if (m.type != kMethodReturn) return Fail();
      state_ = State::kOwner;
      if (!SendAll(fd_, Call(kBusName, kBusPath, kBusName, "GetNameOwner", "s", StringsBody({kA11yName})), Deadline()))
        return Fail();
    } else if (state_ == State::kOwner) {
      const std::optional<std::string> owner = m.type == kMethodReturn ? FirstString(m) : std::nullopt;
      // An error here means that nobody owns the name, so there is no launcher to wait for.
      if (!owner) {
        state_ = State::kDone;
        continue;
      }
      // Asked by its unique name, so that no launcher is started for us
      // should this one have gone meanwhile.
      state_ = State::kLauncher;
      if (!SendAll(fd_,
                   Call(*owner, kA11yPath, "org.freedesktop.DBus.Properties", "Get", "ss",
                        StringsBody({"org.a11y.Status", "IsEnabled"})),
                   Deadline()))
        return Fail();
    } else if (state_ == State::kLauncher) {
      state_ = State::kDone;  // an answer or an error: either way it answers
    }
  }
}

BusReach::Status BusReach::WaitAnswered(Clock::time_point deadline) {
  for (;;) {
    // Steps before it waits, so that bytes already here count even when the deadline has passed.
    const Status s = Step();
    if (s != Status::kWaiting) return s;
    if (!WaitFor(fd_, POLLIN, deadline)) return Status::kWaiting;
  }
}

// Only builds the bytes; the caller sends them. Just one reply is awaited at a time, as each call
// overwrites the serial. On a new object Hello gets 0x80000001 and the next call 0x80000002.
std::string BusReach::Call(const std::string& destination, const std::string& path, const std::string& interface,
                           const std::string& member, const std::string& signature, const std::string& body) {
  const Message m = MethodCall(NextSerial(), destination, path, interface, member, signature, body);
  waiting_for_ = m.serial;
  return Marshal(m);
}

void BusReach::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  in_.clear();
  waiting_for_ = 0;
}

}  // namespace session_bus
