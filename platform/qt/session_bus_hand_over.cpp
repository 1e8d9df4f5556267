// The stand-in handing the toolkit's connection over to the real bus once
// that answers, and passing the bytes through from then on.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <utility>

#include "platform/qt/session_bus_stand_in.h"

namespace session_bus {

namespace {

// The toolkit asking the launcher whether accessibility is on.
bool AsksTheLaunchersStatus(const Message& m) {
  return m.type == kMethodCall && m.interface == "org.freedesktop.DBus.Properties" && m.member == "Get" &&
         FirstString(m).value_or("") == "org.a11y.Status";
}

}  // namespace

std::string StandInBus::LauncherRegistered(const std::string& owner) {
  Message s;
  s.type = kSignal;
  s.serial = ++serial_;
  s.sender = kBusName;
  s.path = kBusPath;
  s.interface = kBusName;
  s.member = "NameOwnerChanged";
  s.signature = "sss";
  s.body = StringsBody({kA11yName, "", owner});
  return Marshal(s);
}

// Gives the real bus the toolkit's match rules and asks who owns the
// launcher's name by now. With an owner, the toolkit is told of it twice.
// The toolkit's bridge turns on only when it sees the launcher's status
// change: if the display named the accessibility bus at the start, the
// bridge has already taken it as on, with no one listening yet. So the first
// time the stand-in itself answers "off"; the second time the launcher
// answers, and the bridge turns on if it is on. The toolkit takes the two in
// turn, each with its questions answered before the next, so the first round
// is its first question for each of the launcher's two switches; a second
// question for the same switch belongs to the second round. Every other
// message passes through unchanged, and once the first round is over, all of
// them.
bool StandInBus::HandOver() {
  const int bus = reach_->fd();
  std::string out;
  for (const std::string& rule : rules_) {
    Message m = MethodCall(reach_->NextSerial(), kBusName, kBusPath, kBusName, "AddMatch", "s", StringsBody({rule}));
    m.flags = kNoReplyExpected;
    out += Marshal(m);
  }
  out += reach_->Call(kBusName, kBusPath, kBusName, "GetNameOwner", "s", StringsBody({kA11yName}));
  std::uint32_t asked = reach_->awaited();
  const Clock::time_point deadline = Clock::now() + kHandOverTime;
  if (!SendAll(bus, out, deadline)) return false;
  std::string& bus_in = reach_->pending();
  std::string owner;
  std::set<std::string> answered_off;  // the switches the stand-in has answered "off" for
  for (;;) {
    pollfd p[2] = {{toolkit_, POLLIN, 0}, {bus, POLLIN, 0}};
    const int timeout = asked != 0 ? PollTimeout(deadline) : -1;
    if (timeout == 0) return false;
    if (poll(p, 2, timeout) < 0 && errno != EINTR) return false;
    if (p[0].revents != 0 && !ReadAvailable(toolkit_, toolkit_in_)) return false;
    if (p[1].revents != 0 && !ReadAvailable(bus, bus_in)) return false;
    for (;;) {
      std::string raw;
      Message m;
      const Taken taken = TakeMessage(toolkit_in_, raw, m);
      if (taken == Taken::kBroken) return false;
      if (taken == Taken::kNoneYet) break;
      std::string property;
      if (!owner.empty() && AsksTheLaunchersStatus(m)) {
        Reader r(m.body, 0, m.body.size(), m.big_endian);
        r.String(property);
        r.String(property);
      }
      if (property != "ScreenReaderEnabled" && property != "IsEnabled") {
        if (!SendAll(bus, raw)) return false;
        continue;
      }
      if (answered_off.count(property) != 0) {
        // The second round has begun: from here on the launcher answers.
        return SendAll(bus, raw + toolkit_in_);
      }
      answered_off.insert(property);
      Message off = ReplyTo(m, owner);
      off.signature = "v";
      Writer w;
      w.Signature("b");
      w.U32(0);
      off.body = w.bytes;
      if (!(m.flags & kNoReplyExpected) && !SendAll(toolkit_, Marshal(off))) return false;
      if (answered_off.size() == 2) return SendAll(bus, toolkit_in_);
    }
    for (;;) {
      std::string raw;
      Message m;
      const Taken taken = TakeMessage(bus_in, raw, m);
      if (taken == Taken::kBroken) return false;
      if (taken == Taken::kNoneYet) break;
      if (asked == 0 || (m.type != kMethodReturn && m.type != kError) || m.reply_serial != asked) {
        if (!SendAll(toolkit_, raw)) return false;
        continue;
      }
      asked = 0;
      // Nobody owns it yet: the toolkit's own match rule brings the word
      // when someone does, and its bridge comes up as at any start.
      if (m.type != kMethodReturn || !FirstString(m)) return SendAll(bus, toolkit_in_);
      owner = *FirstString(m);
      if (!SendAll(toolkit_, LauncherRegistered(owner) + LauncherRegistered(owner))) return false;
    }
  }
}

void StandInBus::Relay() {
  const int bus = reach_->fd();
  std::string leftover;
  std::swap(leftover, reach_->pending());
  if (!SendAll(toolkit_, leftover)) return;
  char chunk[65536];
  for (;;) {
    pollfd p[2] = {{toolkit_, POLLIN, 0}, {bus, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (p[i].revents == 0) continue;
      const ssize_t n = read(p[i].fd, chunk, sizeof chunk);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0 || !SendAll(i == 0 ? bus : toolkit_, std::string(chunk, static_cast<std::size_t>(n)))) return;
    }
  }
}

}  // namespace session_bus
