#include "platform/system.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

String IntToStr(int value) { return std::to_string(value); }

namespace {

// The characters a terminal or a text layout obeys rather than shows: the
// controls, the format characters (soft hyphen, bidirectional marks,
// embeddings, overrides and isolates, zero-width joiners and spaces, tags...)
// and the line and paragraph separators, as of Unicode 15.
struct CodeRange {
  char32_t first, last;
};
constexpr CodeRange kObeyed[] = {
    {0x0, 0x1F},        {0x7F, 0x9F},       {0xAD, 0xAD},       {0x600, 0x605},     {0x61C, 0x61C},
    {0x6DD, 0x6DD},     {0x70F, 0x70F},     {0x890, 0x891},     {0x8E2, 0x8E2},     {0x180E, 0x180E},
    {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},
    {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
};

bool Obeyed(char32_t c) {
  const auto* after = std::upper_bound(std::begin(kObeyed), std::end(kObeyed), c,
                                       [](char32_t code, const CodeRange& r) { return code < r.first; });
  return after != std::begin(kObeyed) && c <= std::prev(after)->last;
}

// The one place hexadecimal digits are written: lower case, at least `digits`.
std::size_t WriteHex(char* to, std::uint32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  while (digits < 8 && value >> (4 * digits) != 0) ++digits;
  for (int i = 0; i < digits; ++i) to[i] = kDigits[value >> (4 * (digits - 1 - i)) & 0xF];
  return static_cast<std::size_t>(digits);
}

// One character of an outside text, or one byte of it that is no UTF-8, and
// how it shows.
struct ShownUnit {
  std::size_t bytes = 1;
  char escape[12] = {};           // "\u{10ffff}" at the longest
  std::size_t escape_length = 0;  // 0: shown as itself
  std::size_t Width() const { return escape_length != 0 ? escape_length : 1; }
};

ShownUnit UnitAt(std::string_view text, std::size_t i) {
  const auto byte = static_cast<unsigned char>(text[i]);
  std::size_t length = byte < 0x80                   ? 1
                       : byte >= 0xC2 && byte < 0xE0 ? 2
                       : byte >= 0xE0 && byte < 0xF0 ? 3
                       : byte >= 0xF0 && byte < 0xF5 ? 4
                                                     : 0;
  char32_t code = length == 1 ? byte : length == 2 ? byte & 0x1F : length == 3 ? byte & 0x0F : byte & 0x07;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
    if ((next & 0xC0) != 0x80) length = 0;
    code = code << 6 | (next & 0x3F);
  }
  // Over-long forms, surrogates and code points past U+10FFFF are no UTF-8.
  if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code < 0xE000))) ||
      (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
    length = 0;
  ShownUnit unit;
  unit.bytes = std::max<std::size_t>(length, 1);
  char* e = unit.escape;
  if (length == 0 || code < 0x20 || code == 0x7F) {
    *e++ = '\\', *e++ = 'x';
    e += WriteHex(e, length == 0 ? byte : code, 2);
  } else if (Obeyed(code)) {
    *e++ = '\\', *e++ = 'u', *e++ = '{';
    e += WriteHex(e, code, 1);
    *e++ = '}';
  }
  unit.escape_length = static_cast<std::size_t>(e - unit.escape);
  return unit;
}

// Hands `write` the shown text piece by piece, allocating nothing.
template <class Write>
void EscapeInto(std::string_view text, std::size_t budget, const Write& write) {
  std::size_t total = 0;
  for (std::size_t i = 0; i < text.size();) {
    const ShownUnit unit = UnitAt(text, i);
    total += unit.Width();
    i += unit.bytes;
  }
  const std::size_t half = budget / 2;
  std::size_t i = 0, shown = 0;
  bool cut = false;
  while (i < text.size()) {
    const ShownUnit unit = UnitAt(text, i);
    // Past the start's half of the budget, what remains is skipped up to the
    // end's half.
    if (total > budget && !cut && shown + unit.Width() > half) {
      cut = true;
      write(std::string_view("\u2026"));
    }
    if (cut && total - shown > half) {
      shown += unit.Width();
      i += unit.bytes;
      continue;
    }
    write(unit.escape_length != 0 ? std::string_view(unit.escape, unit.escape_length) : text.substr(i, unit.bytes));
    shown += unit.Width();
    i += unit.bytes;
  }
}

}  // namespace

String Escaped(std::string_view text, std::size_t budget) {
  String shown;
  EscapeInto(text, budget, [&](std::string_view piece) { shown += piece; });
  return shown;
}

void WriteEscaped(std::FILE* to, std::string_view text, std::size_t budget) {
  EscapeInto(text, budget, [&](std::string_view piece) { std::fwrite(piece.data(), 1, piece.size(), to); });
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseHex(const String& s, std::size_t i, int& value) {
  // Refuses a bare prefix such as "$". It has to come before the zeros are skipped, since "$0"
  // also reaches the end there and is a valid 0.
  if (i == s.size()) return false;
  while (i < s.size() && s[i] == '0') ++i;  // leading zeros are not significant
  std::uint32_t bits = 0;
  int significant = 0;
  for (; i < s.size(); ++i) {
    const int d = HexDigit(s[i]);
    if (d < 0 || ++significant > 8) return false;
    bits = bits << 4 | static_cast<std::uint32_t>(d);
  }
  // The pattern is taken as signed: "$FFFFFFFF" gives -1.
  value = static_cast<std::int32_t>(bits);
  return true;
}

bool ParseDecimal(const String& s, std::size_t i, bool negative, int& value) {
  if (i == s.size()) return false;
  // Accumulate the magnitude as a negative number so that -2147483648 fits.
  std::int64_t magnitude = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    magnitude = magnitude * 10 + (s[i] - '0');
    // Checked at every digit, so the 64-bit sum cannot overflow however long the text is.
    if (magnitude > 2147483648LL) return false;
  }
  if (!negative && magnitude > 2147483647LL) return false;
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return true;
}

}  // namespace

bool TryStrToInt(const String& s, int& value) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i == s.size()) return false;
  switch (s[i]) {
    case '$':
    case 'x':
    case 'X': return ParseHex(s, i + 1, value);
    case '0':
      // "0x10" is 16, but "010" stays decimal and is 10.
      if (i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')) return ParseHex(s, i + 2, value);
      return ParseDecimal(s, i, false, value);
    case '+': return ParseDecimal(s, i + 1, false, value);
    case '-': return ParseDecimal(s, i + 1, true, value);
    default: return ParseDecimal(s, i, false, value);
  }
}

int StrToInt(const String& text) {
  int value = 0;
  if (!TryStrToInt(text, value)) throw EConvertError("'" + text + "' is not a valid integer value");
  return value;
}
