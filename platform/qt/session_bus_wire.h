#pragma once
// Inside the platform only: the bus protocol's messages, as far as the
// session bus's probe and stand-in need them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace session_bus {

// The largest message the bus protocol allows.
constexpr std::size_t kMaxMessage = std::size_t{1} << 27;
// The longest line of the authentication talk we take.
constexpr std::size_t kMaxAuthLine = 16384;

inline constexpr char kBusName[] = "org.freedesktop.DBus";
inline constexpr char kBusPath[] = "/org/freedesktop/DBus";
inline constexpr char kA11yName[] = "org.a11y.Bus";
inline constexpr char kA11yPath[] = "/org/a11y/bus";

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
  void U32(std::uint32_t v);
  void String(const std::string& s);
  void Signature(const std::string& s);
};

// Reads `data` from `pos` up to `end`, every read checked against the end.
class Reader {
 public:
  Reader(const std::string& data, std::size_t pos, std::size_t end, bool big_endian)
      : data_(data), pos_(pos), end_(end), big_(big_endian) {}
  std::size_t pos() const { return pos_; }
  bool Align(std::size_t n);
  bool Byte(std::uint8_t& b);
  bool U32(std::uint32_t& v);
  bool String(std::string& s);
  bool Signature(std::string& s);

 private:
  bool Text(std::size_t n, std::string& s);
  const std::string& data_;
  std::size_t pos_, end_;
  bool big_;
};

std::string StringsBody(const std::vector<std::string>& strings);

// A call with a reply awaited.
Message MethodCall(std::uint32_t serial, const std::string& destination, const std::string& path,
                   const std::string& interface, const std::string& member, const std::string& signature,
                   const std::string& body);

std::string Marshal(const Message& m);

// The message's first argument, where that is a string.
std::optional<std::string> FirstString(const Message& m);

// What taking the next piece off the front of a buffer gave. kBroken for
// bytes that are no message, or an authentication line past its bound: the
// peer is then dropped.
enum class Taken { kOne, kNoneYet, kBroken };

// The next whole message, as it came (`raw`) and read.
Taken TakeMessage(std::string& buffer, std::string& raw, Message& message);
// The next line of the authentication talk, without its CR LF.
Taken TakeLine(std::string& buffer, std::string& line);

// Bytes in lower-case hex, as the authentication talk spells them.
std::string Hex(const unsigned char* bytes, std::size_t count);

}  // namespace session_bus
