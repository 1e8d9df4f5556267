/*
 * Converts integers to text and back. TryStrToInt skips leading spaces, chooses the base from the
 * prefix and passes the index of the first digit to ParseHex or ParseDecimal. These write the
 * value only on success, and StrToInt turns their refusal into an exception.
 */
#include "platform/system.h"

#include <cstdint>

String IntToStr(int value) { return std::to_string(value); }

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
