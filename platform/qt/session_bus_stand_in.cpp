/*
 * Plays the session bus for the toolkit until the real one answers. Run is the single loop behind
 * it: it accepts one connection, serves it through ServeToolkit, Authenticate and Answer, and
 * meanwhile steps or reopens the connection to the real bus. The match rules and the hello that
 * Answer notes are what the hand-over needs later. Listen must have succeeded before Run, because
 * Run polls the listener until the toolkit is there.
 */
#include "platform/qt/session_bus_stand_in.h"

#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/qt/session_bus_socket.h"

namespace session_bus {

StandInBus::StandInBus(std::unique_ptr<BusReach> reach, std::string bus_address)
    : reach_(std::move(reach)), bus_address_(std::move(bus_address)) {}

StandInBus::~StandInBus() {
  for (int fd : {listener_, toolkit_})
    if (fd >= 0) close(fd);
}

// The name is in the abstract namespace, so no file is left behind, and its letters, digits and
// dashes need no escaping in the address. On failure the destructor closes whatever was opened.
bool StandInBus::Listen() {
  unsigned char random[8] = {};
  if (getrandom(random, sizeof random, 0) != sizeof random) return false;
  const std::string name =
      "guides-session-bus-" + std::to_string(static_cast<int>(getpid())) + "-" + Hex(random, sizeof random);
  if (getrandom(guid_, sizeof guid_, 0) != sizeof guid_) return false;
  listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener_ < 0) return false;
  const std::optional<UnixAddress> a = UnixSocketAddress(name, true);
  if (!a || bind(listener_, reinterpret_cast<const sockaddr*>(&a->address), a->length) != 0 ||
      listen(listener_, 4) != 0)
    return false;
  address_ = "unix:abstract=" + name;
  return true;
}

void StandInBus::Run() {
  // A bus that closes on us is tried again, less often each time; one that
  // refuses is gone, and the toolkit keeps the stand-in.
  std::chrono::milliseconds retry{1000};
  std::optional<Clock::time_point> retry_at;
  // A bus that was busy at the start comes without a connection, so the first retry is set here,
  // one second ahead.
  if (!reach_->open()) retry_at = Clock::now() + retry;
  bool answered = false;
  for (;;) {
    // Once the bus has answered it is no longer polled: its further bytes wait for HandOver, and a
    // readable socket would otherwise wake the loop again and again until the toolkit says hello.
    const bool watch_bus = reach_->open() && !answered;
    pollfd p[2] = {{toolkit_ >= 0 ? toolkit_ : listener_, POLLIN, 0}, {reach_->fd(), POLLIN, 0}};
    // An interrupted poll goes on below with revents still zero, so only the retry time is looked
    // at.
    if (poll(p, watch_bus ? 2 : 1, PollTimeout(retry_at)) < 0 && errno != EINTR) return;
    if (p[0].revents != 0) {
      if (toolkit_ < 0)
        Accept();
      else if (!ServeToolkit())
        return;  // the toolkit has closed its connection
    }
    if (watch_bus && p[1].revents != 0) {
      const BusReach::Status s = reach_->Step();
      answered = s == BusReach::Status::kAnswered;
      if (s == BusReach::Status::kFailed) {
        retry_at = Clock::now() + retry;
        // Failed connections are followed by waits of 1, 2, 4, 8, 16, 32 and then 60 seconds,
        // since 64 is cut to 60.
        retry = std::min(retry * 2, std::chrono::milliseconds{60000});
      }
    }
    if (retry_at && Clock::now() >= *retry_at) {
      retry_at.reset();
      // A busy bus is tried again after the current wait, which does not grow here. After a
      // refusal retry_at stays empty, and poll then waits for the toolkit alone.
      if (reach_->Open(bus_address_) == Reached::kBusy) retry_at = Clock::now() + retry;
    }
    // The toolkit's hello must have been answered here: the bus takes one
    // hello a connection, and the toolkit has had its answer.
    if (answered && said_hello_) {
      if (HandOver()) Relay();
      return;
    }
  }
}

void StandInBus::Accept() {
  const int c = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (c < 0) return;
  ucred peer{};
  socklen_t length = sizeof peer;
  // An abstract name has no file permissions, so the kernel's word on the peer decides: only this
  // very process is let in. Anyone else is dropped and the listener stays open.
  if (getsockopt(c, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.pid != getpid() || peer.uid != geteuid()) {
    close(c);
    return;
  }
  toolkit_ = c;
  close(listener_);
  listener_ = -1;
}

// The toolkit's side of the authentication talk, as far as it has come;
// false where the toolkit is to be dropped.
bool StandInBus::Authenticate() {
  while (!authenticated_) {
    if (!skipped_nul_) {
      if (toolkit_in_.empty()) return true;
      if (toolkit_in_[0] != '\0') return false;
      toolkit_in_.erase(0, 1);
      skipped_nul_ = true;
    }
    std::string line;
    const Taken taken = TakeLine(toolkit_in_, line);
    // An unfinished line is no failure: it stays in toolkit_in_ until more bytes come.
    if (taken != Taken::kOne) return taken == Taken::kNoneYet;
    std::string answer;
    // The id the toolkit sends is not compared, as Accept has already checked the peer's.
    if (line.rfind("AUTH EXTERNAL ", 0) == 0 || (awaiting_data_ && line.rfind("DATA", 0) == 0)) {
      answer = "OK " + Hex(guid_, sizeof guid_) + "\r\n";
      awaiting_data_ = false;
    } else if (line == "AUTH EXTERNAL") {
      answer = "DATA\r\n";
      awaiting_data_ = true;
    } else if (line.rfind("AUTH", 0) == 0 || line == "CANCEL") {
      answer = "REJECTED EXTERNAL\r\n";
    } else if (line == "BEGIN") {
      // No answer follows BEGIN. Bytes behind it are already messages and stay in toolkit_in_ for
      // ServeToolkit.
      authenticated_ = true;
    } else {
      answer = "ERROR\r\n";  // also to NEGOTIATE_UNIX_FD: no descriptors cross the stand-in
    }
    if (!answer.empty() && !SendAll(toolkit_, answer)) return false;
  }
  return true;
}

bool StandInBus::ServeToolkit() {
  if (!ReadAvailable(toolkit_, toolkit_in_) || !Authenticate()) return false;
  if (!authenticated_) return true;  // the rest of the talk is still to come
  for (;;) {
    std::string raw;
    Message m;
    const Taken taken = TakeMessage(toolkit_in_, raw, m);
    if (taken != Taken::kOne) return taken == Taken::kNoneYet;
    if (m.type != kMethodCall) continue;
    const std::optional<Message> reply = Answer(m);
    if (reply && !(m.flags & kNoReplyExpected) && !SendAll(toolkit_, Marshal(*reply))) return false;
  }
}

// Fills in the header of a reply; the caller adds signature and body. HandOver passes the
// launcher's owner as sender, so that its reply looks like the launcher's own.
Message StandInBus::ReplyTo(const Message& call, const std::string& sender) {
  Message r;
  r.type = kMethodReturn;
  r.serial = ++serial_;
  r.reply_serial = call.serial;
  r.destination = kStandInUniqueName;
  r.sender = sender;
  return r;
}

std::optional<Message> StandInBus::Answer(const Message& call) {
  Message r = ReplyTo(call, kBusName);
  // Rewrites the prepared reply in place, so an error keeps its serials and addresses.
  auto error = [&](const char* name, const std::string& text) {
    r.type = kError;
    r.error_name = name;
    r.signature = "s";
    r.body = StringsBody({text});
    return r;
  };
  if (call.destination != kBusName)
    return error("org.freedesktop.DBus.Error.ServiceUnknown", "The session bus does not answer yet");
  const std::string argument = FirstString(call).value_or("");
  const bool own = argument == kBusName || argument == kStandInUniqueName;
  if (call.member == "Hello") {
    said_hello_ = true;
    r.signature = "s";
    r.body = StringsBody({kStandInUniqueName});
  } else if (call.member == "AddMatch") {
    // Kept for HandOver, which gives these rules to the real bus. A rule added twice is stored
    // twice, and RemoveMatch takes away one of them.
    rules_.push_back(argument);
  } else if (call.member == "RemoveMatch") {
    const auto at = std::find(rules_.begin(), rules_.end(), argument);
    if (at != rules_.end()) rules_.erase(at);
  } else if (call.member == "NameHasOwner") {
    Writer w;
    // A boolean travels as 32 bits, hence U32.
    w.U32(own ? 1 : 0);
    r.signature = "b";
    r.body = w.bytes;
  } else if (call.member == "GetNameOwner" && own) {
    r.signature = "s";
    r.body = StringsBody({argument == kBusName ? kBusName : kStandInUniqueName});
  } else if (call.member == "GetNameOwner") {
    // Answering at once keeps the toolkit from waiting; HandOver announces the launcher's owner
    // later, if there is one.
    return error("org.freedesktop.DBus.Error.NameHasNoOwner", "Nobody owns " + argument + " yet");
  } else {
    return error("org.freedesktop.DBus.Error.Failed", "The session bus does not answer yet");
  }
  return r;
}

}  // namespace session_bus
