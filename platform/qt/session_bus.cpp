#include "platform/qt/session_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// How long the start waits for the session bus and the accessibility launcher
// on it to answer. A bus that takes longer to say hello is as good as stalled
// for a start; if it is only slow, accessibility comes up when it answers.
constexpr std::chrono::milliseconds kAnswerTime{1000};

// Once the bus has answered, how long it may take over the few calls that
// hand the toolkit's connection over to it.
constexpr std::chrono::milliseconds kHandOverTime{5000};

// The largest message the bus protocol allows.
constexpr std::size_t kMaxMessage = std::size_t{1} << 27;
// The longest line of the authentication talk we take.
constexpr std::size_t kMaxAuthLine = 16384;

// What libdbus is given where there is no bus: an address it refuses at once,
// where an empty one would start a bus through the X display.
const char kNoBus[] = "disabled:";

const char kBusName[] = "org.freedesktop.DBus";
const char kBusPath[] = "/org/freedesktop/DBus";
const char kA11yName[] = "org.a11y.Bus";
const char kA11yPath[] = "/org/a11y/bus";
// The name the stand-in gives the toolkit's connection.
const char kStandInUniqueName[] = ":1.0";

// ---- The bus protocol's messages, as far as the stand-in and the probe need them.

enum : std::uint8_t { kMethodCall = 1, kMethodReturn = 2, kError = 3, kSignal = 4 };
constexpr std::uint8_t kNoReplyExpected = 1;

struct Message {
  std::uint8_t type = 0;
  std::uint8_t flags = 0;
  std::uint32_t serial = 0;
  std::uint32_t reply_serial = 0;
  std::string path, interface, member, error_name, destination, sender, signature;
  std::string body;  // in the message's own byte order
  bool big_endian = false;
};

// Little-endian marshalling; `bytes` starts at an 8-aligned place of a message.
struct Writer {
  std::string bytes;
  void Align(std::size_t n) { bytes.append((n - bytes.size() % n) % n, '\0'); }
  void Byte(std::uint8_t b) { bytes.push_back(static_cast<char>(b)); }
  void U32(std::uint32_t v) {
    Align(4);
    for (int i = 0; i < 4; ++i) Byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void String(const std::string& s) {
    U32(static_cast<std::uint32_t>(s.size()));
    bytes += s;
    Byte(0);
  }
  void Signature(const std::string& s) {
    Byte(static_cast<std::uint8_t>(s.size()));
    bytes += s;
    Byte(0);
  }
};

std::string StringsBody(const std::vector<std::string>& strings) {
  Writer w;
  for (const std::string& s : strings) w.String(s);
  return w.bytes;
}

std::string Marshal(const Message& m) {
  Writer fields;
  auto field = [&](std::uint8_t code, char type, const std::string& value, std::uint32_t number = 0) {
    fields.Align(8);
    fields.Byte(code);
    fields.Signature(std::string(1, type));
    if (type == 'u') fields.U32(number);
    else if (type == 'g') fields.Signature(value);
    else fields.String(value);
  };
  if (!m.path.empty()) field(1, 'o', m.path);
  if (!m.interface.empty()) field(2, 's', m.interface);
  if (!m.member.empty()) field(3, 's', m.member);
  if (!m.error_name.empty()) field(4, 's', m.error_name);
  if (m.reply_serial != 0) field(5, 'u', "", m.reply_serial);
  if (!m.destination.empty()) field(6, 's', m.destination);
  if (!m.sender.empty()) field(7, 's', m.sender);
  if (!m.signature.empty()) field(8, 'g', m.signature);
  Writer w;
  w.Byte('l');
  w.Byte(m.type);
  w.Byte(m.flags);
  w.Byte(1);
  w.U32(static_cast<std::uint32_t>(m.body.size()));
  w.U32(m.serial);
  w.U32(static_cast<std::uint32_t>(fields.bytes.size()));
  w.bytes += fields.bytes;
  w.Align(8);
  return w.bytes + m.body;
}

// Reads `data` from `pos` up to `end`, every read checked against the end.
class Reader {
 public:
  Reader(const std::string& data, std::size_t pos, std::size_t end, bool big_endian)
      : data_(data), pos_(pos), end_(end), big_(big_endian) {}
  std::size_t pos() const { return pos_; }
  bool Align(std::size_t n) {
    pos_ += (n - pos_ % n) % n;
    return pos_ <= end_;
  }
  bool Byte(std::uint8_t& b) {
    if (pos_ >= end_) return false;
    b = static_cast<std::uint8_t>(data_[pos_++]);
    return true;
  }
  bool U32(std::uint32_t& v) {
    if (!Align(4) || end_ - pos_ < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) {
      const std::uint32_t b = static_cast<std::uint8_t>(data_[pos_ + i]);
      v |= big_ ? b << (8 * (3 - i)) : b << (8 * i);
    }
    pos_ += 4;
    return true;
  }
  bool String(std::string& s) {
    std::uint32_t n = 0;
    return U32(n) && Text(n, s);
  }
  bool Signature(std::string& s) {
    std::uint8_t n = 0;
    return Byte(n) && Text(n, s);
  }

 private:
  bool Text(std::size_t n, std::string& s) {
    if (end_ - pos_ < n + 1 || data_[pos_ + n] != '\0') return false;
    s.assign(data_, pos_, n);
    pos_ += n + 1;
    return true;
  }
  const std::string& data_;
  std::size_t pos_, end_;
  bool big_;
};

std::uint32_t Word(const std::string& raw, std::size_t at, bool big_endian) {
  std::uint32_t v = 0;
  Reader(raw, at, at + 4, big_endian).U32(v);
  return v;
}

// The length of the message at the start of `buffer`: 0 while it is not all
// there yet, nullopt for bytes that are no message.
std::optional<std::size_t> MessageLength(const std::string& buffer) {
  if (buffer.size() < 16) return 0;
  if (buffer[0] != 'l' && buffer[0] != 'B') return std::nullopt;
  const bool big = buffer[0] == 'B';
  const std::size_t body = Word(buffer, 4, big), fields = Word(buffer, 12, big);
  if (body > kMaxMessage || fields > kMaxMessage) return std::nullopt;
  const std::size_t total = ((16 + fields + 7) & ~std::size_t{7}) + body;
  if (total > kMaxMessage) return std::nullopt;
  return buffer.size() < total ? 0 : total;
}

std::optional<Message> Parse(const std::string& raw) {
  Message m;
  m.big_endian = raw[0] == 'B';
  m.type = static_cast<std::uint8_t>(raw[1]);
  m.flags = static_cast<std::uint8_t>(raw[2]);
  if (raw[3] != 1) return std::nullopt;
  m.serial = Word(raw, 8, m.big_endian);
  const std::size_t fields_end = 16 + Word(raw, 12, m.big_endian);
  Reader r(raw, 16, fields_end, m.big_endian);
  while (r.pos() < fields_end) {
    std::uint8_t code = 0;
    std::string type;
    if (!r.Align(8) || !r.Byte(code) || !r.Signature(type)) return std::nullopt;
    bool ok = false;
    if (type == "u") {
      std::uint32_t v = 0;
      ok = r.U32(v);
      if (code == 5) m.reply_serial = v;
    } else {
      std::string v;
      ok = type == "g" ? r.Signature(v) : (type == "s" || type == "o") && r.String(v);
      if (code == 1) m.path = v;
      if (code == 2) m.interface = v;
      if (code == 3) m.member = v;
      if (code == 4) m.error_name = v;
      if (code == 6) m.destination = v;
      if (code == 7) m.sender = v;
      if (code == 8) m.signature = v;
    }
    if (!ok) return std::nullopt;
  }
  m.body = raw.substr((fields_end + 7) & ~std::size_t{7});
  return m;
}

// The message's first argument, where that is a string.
std::optional<std::string> FirstString(const Message& m) {
  std::string s;
  if (m.signature.empty() || m.signature[0] != 's') return std::nullopt;
  if (!Reader(m.body, 0, m.body.size(), m.big_endian).String(s)) return std::nullopt;
  return s;
}

// Takes the next whole message off the front of `buffer`; false for bytes
// that are no message (the peer is then dropped).
bool TakeMessage(std::string& buffer, std::string& raw, bool& got) {
  got = false;
  const std::optional<std::size_t> length = MessageLength(buffer);
  if (!length) return false;
  if (*length == 0) return true;
  raw = buffer.substr(0, *length);
  buffer.erase(0, *length);
  got = true;
  return true;
}

// ---- Sockets.

bool WaitFor(int fd, short events, std::optional<Clock::time_point> deadline) {
  for (;;) {
    int timeout = -1;
    if (deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      if (left <= 0) return false;
      timeout = static_cast<int>(left);
    }
    pollfd p{fd, events, 0};
    const int n = poll(&p, 1, timeout);
    if (n > 0) return true;
    if (n == 0 || errno != EINTR) return false;
  }
}

// Sends all of `data` on a non-blocking socket, waiting for room until
// `deadline` (for ever without one).
bool SendAll(int fd, const std::string& data, std::optional<Clock::time_point> deadline = std::nullopt) {
  std::size_t sent = 0;
  while (sent < data.size()) {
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

// Appends what can be read now; false once the peer has closed or failed.
bool ReadAvailable(int fd, std::string& buffer) {
  char chunk[65536];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n > 0) {
      buffer.append(chunk, static_cast<std::size_t>(n));
      if (buffer.size() > kMaxMessage + kMaxAuthLine) return false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

// An address value with its %XX escapes undone; nullopt for a broken escape.
std::optional<std::string> Unescape(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '%') {
      out.push_back(value[i]);
      continue;
    }
    if (i + 2 >= value.size() || !std::isxdigit(static_cast<unsigned char>(value[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(value[i + 2])))
      return std::nullopt;
    out.push_back(static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16)));
    i += 2;
  }
  return out;
}

std::string Escape(const std::string& value) {
  std::string out;
  for (unsigned char c : value) {
    if (std::isalnum(c) || std::strchr("-_/.*", c) != nullptr) {
      out.push_back(static_cast<char>(c));
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02x", c);
      out += hex;
    }
  }
  return out;
}

enum class Reached { kConnected, kRefused, kBusy, kUnknown };

// Connects as libdbus would: to the first of the address's entries that
// takes the connection. kUnknown for an entry of a kind only libdbus knows
// (tcp, launchd, unixexec, autolaunch), which is then left to it.
Reached ConnectTo(const std::string& address, int& fd) {
  bool busy = false;
  std::size_t start = 0;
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
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const std::string name = path.empty() ? std::string(1, '\0') + abstract : path;
    if ((path.empty() && abstract.empty()) || name.size() >= sizeof a.sun_path) return Reached::kUnknown;
    std::memcpy(a.sun_path, name.data(), name.size());
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + (path.empty() ? 0 : 1));
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) return Reached::kRefused;
    if (connect(s, reinterpret_cast<sockaddr*>(&a), length) == 0) {
      fd = s;
      return Reached::kConnected;
    }
    // A full queue of connections waiting for the daemon: libdbus would wait.
    busy |= errno == EAGAIN;
    close(s);
  }
  return busy ? Reached::kBusy : Reached::kRefused;
}

// ---- One connection of our own to the real bus.

// Driven without blocking: it authenticates, says hello and asks who owns
// the accessibility launcher's name and, if someone does, asks the launcher
// one question, as the toolkit's accessibility bridge does when it comes up.
// Answered once all of that has been answered.
class BusReach {
 public:
  enum class Status { kWaiting, kAnswered, kFailed };

  ~BusReach() { Close(); }

  Reached Open(const std::string& address) {
    Close();
    const Reached r = ConnectTo(address, fd_);
    if (r != Reached::kConnected) return r;
    char uid[32];
    std::snprintf(uid, sizeof uid, "%u", static_cast<unsigned>(geteuid()));
    std::string hex;
    for (const char* c = uid; *c != '\0'; ++c) {
      char h[3];
      std::snprintf(h, sizeof h, "%02x", static_cast<unsigned char>(*c));
      hex += h;
    }
    state_ = State::kAuth;
    if (!SendAll(fd_, std::string(1, '\0') + "AUTH EXTERNAL " + hex + "\r\n", Clock::now() + kHandOverTime)) {
      Close();
      return Reached::kRefused;
    }
    return r;
  }

  int fd() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  std::uint32_t NextSerial() { return ++serial_; }
  // The serial of the last Call().
  std::uint32_t awaited() const { return waiting_for_; }

  // Reads what has come and moves on; call when the socket is readable.
  Status Step() {
    if (fd_ < 0) return Status::kFailed;
    if (state_ == State::kDone) return Status::kAnswered;
    if (!ReadAvailable(fd_, in_)) return Fail();
    if (state_ == State::kAuth) {
      const std::size_t eol = in_.find("\r\n");
      if (eol == std::string::npos) return in_.size() > kMaxAuthLine ? Fail() : Status::kWaiting;
      const std::string line = in_.substr(0, eol);
      in_.erase(0, eol + 2);
      if (line.rfind("OK ", 0) != 0) return Fail();
      if (!SendAll(fd_, "BEGIN\r\n" + Call(kBusName, kBusPath, kBusName, "Hello", "", ""), Deadline())) return Fail();
      state_ = State::kHello;
    }
    for (;;) {
      std::string raw;
      bool got = false;
      if (!TakeMessage(in_, raw, got)) return Fail();
      if (!got) return state_ == State::kDone ? Status::kAnswered : Status::kWaiting;
      const std::optional<Message> m = Parse(raw);
      if (!m) return Fail();
      // Until the toolkit's match rules are given to the bus, nothing but
      // the answers and the bus's own word about our name comes this way.
      if ((m->type != kMethodReturn && m->type != kError) || m->reply_serial != waiting_for_) continue;
      if (state_ == State::kHello) {
        if (m->type != kMethodReturn) return Fail();
        state_ = State::kOwner;
        if (!SendAll(fd_, Call(kBusName, kBusPath, kBusName, "GetNameOwner", "s", StringsBody({kA11yName})),
                     Deadline()))
          return Fail();
      } else if (state_ == State::kOwner) {
        const std::optional<std::string> owner = m->type == kMethodReturn ? FirstString(*m) : std::nullopt;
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

  // Waits until the bus has answered, or closed on us, for at most until
  // `deadline`; kWaiting if it has done neither by then.
  Status WaitAnswered(Clock::time_point deadline) {
    for (;;) {
      const Status s = Step();
      if (s != Status::kWaiting) return s;
      if (!WaitFor(fd_, POLLIN, deadline)) return Status::kWaiting;
    }
  }

  // A call of our own, with a reply awaited.
  std::string Call(const std::string& destination, const std::string& path, const std::string& interface,
                   const std::string& member, const std::string& signature, const std::string& body) {
    Message m;
    m.type = kMethodCall;
    m.serial = NextSerial();
    m.destination = destination;
    m.path = path;
    m.interface = interface;
    m.member = member;
    m.signature = signature;
    m.body = body;
    waiting_for_ = m.serial;
    return Marshal(m);
  }

  // What has been read and not yet taken: handed on with the connection.
  std::string& pending() { return in_; }

 private:
  enum class State { kAuth, kHello, kOwner, kLauncher, kDone };
  static Clock::time_point Deadline() { return Clock::now() + kHandOverTime; }
  Status Fail() {
    Close();
    return Status::kFailed;
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    in_.clear();
    waiting_for_ = 0;
  }

  int fd_ = -1;
  State state_ = State::kAuth;
  std::string in_;
  // The connection becomes the toolkit's, whose serials count up from 1:
  // ours count from the top half, which the toolkit never reaches.
  std::uint32_t serial_ = 0x80000000u;
  std::uint32_t waiting_for_ = 0;
};

// ---- The stand-in.

// Serves the toolkit's one connection to the session bus while the real bus
// does not answer: it says hello, keeps the toolkit's match rules, and tells
// it that nobody owns any name yet. Once the real bus has answered, it gives
// the bus the toolkit's match rules, tells the toolkit who owns the
// accessibility launcher's name by now (its bridge then comes up as it would
// have at the start), and from then on passes the bytes through unchanged.
class StandInBus {
 public:
  StandInBus(std::unique_ptr<BusReach> reach, std::string bus_address)
      : reach_(std::move(reach)), bus_address_(std::move(bus_address)) {}
  ~StandInBus() {
    for (int fd : {listener_, toolkit_})
      if (fd >= 0) close(fd);
  }

  // A listening socket in the abstract namespace; false if none can be had.
  bool Listen() {
    unsigned char random[8] = {};
    if (getrandom(random, sizeof random, 0) != sizeof random) return false;
    char name[64];
    std::snprintf(name, sizeof name, "guides-session-bus-%d-%02x%02x%02x%02x%02x%02x%02x%02x",
                  static_cast<int>(getpid()), random[0], random[1], random[2], random[3], random[4], random[5],
                  random[6], random[7]);
    if (getrandom(guid_, sizeof guid_, 0) != sizeof guid_) return false;
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener_ < 0) return false;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const std::size_t length = std::strlen(name);
    std::memcpy(a.sun_path + 1, name, length);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&a), static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length)) != 0 ||
        listen(listener_, 4) != 0)
      return false;
    address_ = std::string("unix:abstract=") + name;
    return true;
  }
  const std::string& address() const { return address_; }

  void Run() {
    // A bus that closes on us is tried again, less often each time; one that
    // refuses is gone, and the toolkit keeps the stand-in.
    std::chrono::milliseconds retry{1000};
    std::optional<Clock::time_point> retry_at;
    if (!reach_->open()) retry_at = Clock::now() + retry;
    bool answered = false;
    for (;;) {
      const bool watch_bus = reach_->open() && !answered;
      pollfd p[2] = {{toolkit_ >= 0 ? toolkit_ : listener_, POLLIN, 0}, {reach_->fd(), POLLIN, 0}};
      int timeout = -1;
      if (retry_at)
        timeout = static_cast<int>(std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(*retry_at - Clock::now()).count()));
      if (poll(p, watch_bus ? 2 : 1, timeout) < 0 && errno != EINTR) return;
      if (p[0].revents != 0) {
        if (toolkit_ < 0) Accept();
        else if (!ServeToolkit()) return;  // the toolkit has closed its connection
      }
      if (watch_bus && p[1].revents != 0) {
        const BusReach::Status s = reach_->Step();
        answered = s == BusReach::Status::kAnswered;
        if (s == BusReach::Status::kFailed) {
          retry_at = Clock::now() + retry;
          retry = std::min(retry * 2, std::chrono::milliseconds{60000});
        }
      }
      if (retry_at && Clock::now() >= *retry_at) {
        retry_at.reset();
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

 private:
  // Takes the toolkit's connection: ours only, from this very program.
  void Accept() {
    const int c = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (c < 0) return;
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(c, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.pid != getpid() || peer.uid != geteuid()) {
      close(c);
      return;
    }
    toolkit_ = c;
    close(listener_);
    listener_ = -1;
  }

  bool ServeToolkit() {
    if (!ReadAvailable(toolkit_, toolkit_in_)) return false;
    while (!authenticated_) {
      if (!skipped_nul_) {
        if (toolkit_in_.empty()) return true;
        if (toolkit_in_[0] != '\0') return false;
        toolkit_in_.erase(0, 1);
        skipped_nul_ = true;
      }
      const std::size_t eol = toolkit_in_.find("\r\n");
      if (eol == std::string::npos) return toolkit_in_.size() <= kMaxAuthLine;
      const std::string line = toolkit_in_.substr(0, eol);
      toolkit_in_.erase(0, eol + 2);
      std::string answer;
      if (line.rfind("AUTH EXTERNAL ", 0) == 0 || (awaiting_data_ && line.rfind("DATA", 0) == 0)) {
        char guid[33];
        for (int i = 0; i < 16; ++i) std::snprintf(guid + 2 * i, 3, "%02x", guid_[i]);
        answer = std::string("OK ") + guid + "\r\n";
        awaiting_data_ = false;
      } else if (line == "AUTH EXTERNAL") {
        answer = "DATA\r\n";
        awaiting_data_ = true;
      } else if (line.rfind("AUTH", 0) == 0 || line == "CANCEL") {
        answer = "REJECTED EXTERNAL\r\n";
      } else if (line == "BEGIN") {
        authenticated_ = true;
      } else {
        answer = "ERROR\r\n";  // also to NEGOTIATE_UNIX_FD: no descriptors cross the stand-in
      }
      if (!answer.empty() && !SendAll(toolkit_, answer)) return false;
    }
    for (;;) {
      std::string raw;
      bool got = false;
      if (!TakeMessage(toolkit_in_, raw, got)) return false;
      if (!got) return true;
      const std::optional<Message> m = Parse(raw);
      if (!m) return false;
      if (m->type != kMethodCall) continue;
      const std::optional<Message> reply = Answer(*m);
      if (reply && !(m->flags & kNoReplyExpected) && !SendAll(toolkit_, Marshal(*reply))) return false;
    }
  }

  std::optional<Message> Answer(const Message& call) {
    Message r;
    r.serial = ++serial_;
    r.reply_serial = call.serial;
    r.destination = kStandInUniqueName;
    r.sender = kBusName;
    auto error = [&](const char* name, const std::string& text) {
      r.type = kError;
      r.error_name = name;
      r.signature = "s";
      r.body = StringsBody({text});
      return r;
    };
    r.type = kMethodReturn;
    if (call.destination != kBusName)
      return error("org.freedesktop.DBus.Error.ServiceUnknown", "The session bus does not answer yet");
    const std::string argument = FirstString(call).value_or("");
    const bool own = argument == kBusName || argument == kStandInUniqueName;
    if (call.member == "Hello") {
      said_hello_ = true;
      r.signature = "s";
      r.body = StringsBody({kStandInUniqueName});
    } else if (call.member == "AddMatch") {
      rules_.push_back(argument);
    } else if (call.member == "RemoveMatch") {
      const auto at = std::find(rules_.begin(), rules_.end(), argument);
      if (at != rules_.end()) rules_.erase(at);
    } else if (call.member == "NameHasOwner") {
      Writer w;
      w.U32(own ? 1 : 0);
      r.signature = "b";
      r.body = w.bytes;
    } else if (call.member == "GetNameOwner" && own) {
      r.signature = "s";
      r.body = StringsBody({argument == kBusName ? kBusName : kStandInUniqueName});
    } else if (call.member == "GetNameOwner") {
      return error("org.freedesktop.DBus.Error.NameHasNoOwner", "Nobody owns " + argument + " yet");
    } else {
      return error("org.freedesktop.DBus.Error.Failed", "The session bus does not answer yet");
    }
    return r;
  }

  // The bus's word that `owner` now owns the launcher's name.
  std::string LauncherRegistered(const std::string& owner) {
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

  // The toolkit asking the launcher whether accessibility is on.
  static bool AsksTheLaunchersStatus(const Message& m) {
    return m.type == kMethodCall && m.interface == "org.freedesktop.DBus.Properties" && m.member == "Get" &&
           FirstString(m).value_or("") == "org.a11y.Status";
  }

  // Hands the toolkit's connection over to the real bus: gives it the
  // toolkit's match rules and asks who owns the launcher's name by now. With
  // an owner, the toolkit is told of it twice. The toolkit's bridge turns on
  // only when it sees the launcher's status change: if the display named the
  // accessibility bus at the start, the bridge has already taken it as on,
  // with no one listening yet. So the first time the stand-in itself answers
  // "off"; the second time the launcher answers, and the bridge turns on if
  // it is on. The toolkit takes the two in turn, each with its questions
  // answered before the next, so the first round is its first question for
  // each of the launcher's two switches; a second question for the same
  // switch belongs to the second round. Every other message passes through
  // unchanged, and once the first round is over, all of them.
  bool HandOver() {
    const int bus = reach_->fd();
    std::string out;
    for (const std::string& rule : rules_) {
      Message m;
      m.type = kMethodCall;
      m.flags = kNoReplyExpected;
      m.serial = reach_->NextSerial();
      m.destination = kBusName;
      m.path = kBusPath;
      m.interface = kBusName;
      m.member = "AddMatch";
      m.signature = "s";
      m.body = StringsBody({rule});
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
      int timeout = -1;
      if (asked != 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        timeout = static_cast<int>(left);
      }
      if (poll(p, 2, timeout) < 0 && errno != EINTR) return false;
      if (p[0].revents != 0 && !ReadAvailable(toolkit_, toolkit_in_)) return false;
      if (p[1].revents != 0 && !ReadAvailable(bus, bus_in)) return false;
      for (;;) {
        std::string raw;
        bool got = false;
        if (!TakeMessage(toolkit_in_, raw, got)) return false;
        if (!got) break;
        const std::optional<Message> m = Parse(raw);
        if (!m) return false;
        std::string property;
        if (!owner.empty() && AsksTheLaunchersStatus(*m)) {
          Reader r(m->body, 0, m->body.size(), m->big_endian);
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
        Message off;
        off.type = kMethodReturn;
        off.serial = ++serial_;
        off.reply_serial = m->serial;
        off.destination = kStandInUniqueName;
        off.sender = owner;
        off.signature = "v";
        Writer w;
        w.Signature("b");
        w.U32(0);
        off.body = w.bytes;
        if (!(m->flags & kNoReplyExpected) && !SendAll(toolkit_, Marshal(off))) return false;
        if (answered_off.size() == 2) return SendAll(bus, toolkit_in_);
      }
      for (;;) {
        std::string raw;
        bool got = false;
        if (!TakeMessage(bus_in, raw, got)) return false;
        if (!got) break;
        const std::optional<Message> m = Parse(raw);
        if (!m) return false;
        if (asked == 0 || (m->type != kMethodReturn && m->type != kError) || m->reply_serial != asked) {
          if (!SendAll(toolkit_, raw)) return false;
          continue;
        }
        asked = 0;
        // Nobody owns it yet: the toolkit's own match rule brings the word
        // when someone does, and its bridge comes up as at any start.
        if (m->type != kMethodReturn || !FirstString(*m)) return SendAll(bus, toolkit_in_);
        owner = *FirstString(*m);
        if (!SendAll(toolkit_, LauncherRegistered(owner) + LauncherRegistered(owner))) return false;
      }
    }
  }

  // Passes the bytes through both ways until either side closes.
  void Relay() {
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

  std::unique_ptr<BusReach> reach_;
  std::string bus_address_;
  std::string address_;
  int listener_ = -1;
  int toolkit_ = -1;
  std::string toolkit_in_;
  bool skipped_nul_ = false;
  bool awaiting_data_ = false;
  bool authenticated_ = false;
  bool said_hello_ = false;
  unsigned char guid_[16] = {};
  std::uint32_t serial_ = 0;
  std::vector<std::string> rules_;
};

// The bus libdbus itself takes where no address is set: the user's bus in
// the runtime directory, if it is ours.
std::string RuntimeDirectoryBus() {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return "";
  const std::string path = std::string(runtime) + "/bus";
  struct stat s {};
  if (stat(path.c_str(), &s) != 0 || !S_ISSOCK(s.st_mode) || s.st_uid != geteuid()) return "";
  return "unix:path=" + Escape(path);
}

}  // namespace

void PrepareSessionBus() {
  const char* set = getenv("DBUS_SESSION_BUS_ADDRESS");
  std::string address = set != nullptr ? set : "";
  if (address.empty()) {
    address = RuntimeDirectoryBus();
    setenv("DBUS_SESSION_BUS_ADDRESS", address.empty() ? kNoBus : address.c_str(), 1);
    if (address.empty()) return;
  }
  auto reach = std::make_unique<BusReach>();
  switch (reach->Open(address)) {
    case Reached::kUnknown:
    case Reached::kRefused:
      return;  // the toolkit fails as fast as we did, or knows the kind of bus better
    case Reached::kBusy:
      break;
    case Reached::kConnected:
      // A bus that rejects us or closes has answered too: the toolkit
      // hears the same at once.
      if (reach->WaitAnswered(Clock::now() + kAnswerTime) != BusReach::Status::kWaiting) return;
      break;
  }
  // A stand-in for a bus that does not answer: started after the last
  // change to the environment, the only thread besides the main one yet.
  auto stand_in = std::make_unique<StandInBus>(std::move(reach), address);
  if (!stand_in->Listen()) return;
  setenv("DBUS_SESSION_BUS_ADDRESS", stand_in->address().c_str(), 1);
  std::thread([serving = std::move(stand_in)] { serving->Run(); }).detach();
}
