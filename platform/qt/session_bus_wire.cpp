/*
 * Turns bus messages into bytes and back, and cuts a growing receive buffer into whole messages or
 * authentication lines. Writer always writes little-endian, while Reader follows the byte order
 * each message declares. TakeMessage measures the message at the front of the buffer, cuts it off
 * and only then parses it, so the parser relies on lengths already checked. Padding on both sides
 * is counted from the start of the string in hand, which must therefore sit on an 8-byte boundary
 * of its message.
 */
#include "platform/qt/session_bus_wire.h"

#include <cstdio>
#include <utility>

namespace session_bus {

void Writer::U32(std::uint32_t v) {
  Align(4);
  for (int i = 0; i < 4; ++i) Byte(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The length leaves out the closing NUL: "ab" becomes 02 00 00 00 61 62 00.
void Writer::String(const std::string& s) {
  U32(static_cast<std::uint32_t>(s.size()));
  bytes += s;
  Byte(0);
}

// Unlike a string's, this length is a single unaligned byte, so `s` may hold at most 255 bytes.
void Writer::Signature(const std::string& s) {
  Byte(static_cast<std::uint8_t>(s.size()));
  bytes += s;
  Byte(0);
}

// May leave `pos_` past `end_`; a caller must stop on false, or `end_ - pos_` would wrap round to
// a huge number.
bool Reader::Align(std::size_t n) {
  pos_ += (n - pos_ % n) % n;
  return pos_ <= end_;
}

bool Reader::Byte(std::uint8_t& b) {
  if (pos_ >= end_) return false;
  b = static_cast<std::uint8_t>(data_[pos_++]);
  return true;
}

bool Reader::U32(std::uint32_t& v) {
  if (!Align(4) || end_ - pos_ < 4) return false;
  v = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t b = static_cast<std::uint8_t>(data_[pos_ + i]);
    v |= big_ ? b << (8 * (3 - i)) : b << (8 * i);
  }
  pos_ += 4;
  return true;
}

bool Reader::String(std::string& s) {
  std::uint32_t n = 0;
  return U32(n) && Text(n, s);
}

bool Reader::Signature(std::string& s) {
  std::uint8_t n = 0;
  return Byte(n) && Text(n, s);
}

bool Reader::Text(std::size_t n, std::string& s) {
  // The extra byte is the NUL, which must lie before the end as well.
  if (end_ - pos_ < n + 1 || data_[pos_ + n] != '\0') return false;
  s.assign(data_, pos_, n);
  pos_ += n + 1;
  return true;
}

std::string StringsBody(const std::vector<std::string>& strings) {
  // One writer for all strings keeps the padding right: "a" takes 6 bytes, so the next length
  // starts at 8.
  Writer w;
  for (const std::string& s : strings) w.String(s);
  return w.bytes;
}

Message MethodCall(std::uint32_t serial, const std::string& destination, const std::string& path,
                   const std::string& interface, const std::string& member, const std::string& signature,
                   const std::string& body) {
  Message m;
  m.type = kMethodCall;
  m.serial = serial;
  m.destination = destination;
  m.path = path;
  m.interface = interface;
  m.member = member;
  m.signature = signature;
  m.body = body;
  return m;
}

// The body is appended as it stands under the mark 'l', whatever `big_endian` says, so it must
// already be little-endian.
std::string Marshal(const Message& m) {
  Writer fields;
  auto field = [&](std::uint8_t code, char type, const std::string& value, std::uint32_t number = 0) {
    // Counting from 0 here is right in the message too, since 16 bytes, a multiple of 8, precede
    // the fields.
    fields.Align(8);
    fields.Byte(code);
    fields.Signature(std::string(1, type));
    if (type == 'u')
      fields.U32(number);
    else if (type == 'g')
      fields.Signature(value);
    else
      fields.String(value);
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
  // Taken before the padding below, which the field length must not include.
  w.U32(static_cast<std::uint32_t>(fields.bytes.size()));
  w.bytes += fields.bytes;
  w.Align(8);
  return w.bytes + m.body;
}

namespace {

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
  // Bounding both before adding them keeps the sum from overflowing.
  if (body > kMaxMessage || fields > kMaxMessage) return std::nullopt;
  // The header is padded to 8, the body is not: 21 bytes of fields and a body of 10 give 40 + 10 =
  // 50.
  const std::size_t total = ((16 + fields + 7) & ~std::size_t{7}) + body;
  if (total > kMaxMessage) return std::nullopt;
  return buffer.size() < total ? 0 : total;
}

// `raw` is a whole message: MessageLength has checked its lengths.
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
    // Padding after the last field is not part of `fields_end`; a length that counts it fails
    // here.
    if (!r.Align(8) || !r.Byte(code) || !r.Signature(type)) return std::nullopt;
    bool ok = false;
    if (type == "u") {
      std::uint32_t v = 0;
      ok = r.U32(v);
      if (code == 5) m.reply_serial = v;
    } else {
      std::string v;
      // Any other type refuses the whole message, while an unknown code with a readable type is
      // skipped.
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

}  // namespace

std::optional<std::string> FirstString(const Message& m) {
  std::string s;
  if (m.signature.empty() || m.signature[0] != 's') return std::nullopt;
  if (!Reader(m.body, 0, m.body.size(), m.big_endian).String(s)) return std::nullopt;
  return s;
}

// On kNoneYet the buffer stays as it is, to be tried again once more bytes arrive. A message that
// fails to parse has already left the buffer, and `message` is unchanged.
Taken TakeMessage(std::string& buffer, std::string& raw, Message& message) {
  const std::optional<std::size_t> length = MessageLength(buffer);
  if (!length) return Taken::kBroken;
  if (*length == 0) return Taken::kNoneYet;
  raw = buffer.substr(0, *length);
  buffer.erase(0, *length);
  std::optional<Message> read = Parse(raw);
  if (!read) return Taken::kBroken;
  message = std::move(*read);
  return Taken::kOne;
}

Taken TakeLine(std::string& buffer, std::string& line) {
  const std::size_t eol = buffer.find("\r\n");
  // The bound stops a peer that never ends its line from growing the buffer forever.
  if (eol == std::string::npos) return buffer.size() > kMaxAuthLine ? Taken::kBroken : Taken::kNoneYet;
  line = buffer.substr(0, eol);
  buffer.erase(0, eol + 2);
  return Taken::kOne;
}

std::string Hex(const unsigned char* bytes, std::size_t count) {
  std::string hex;
  for (std::size_t i = 0; i < count; ++i) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
    hex += digits;
  }
  return hex;
}

}  // namespace session_bus
