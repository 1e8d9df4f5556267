// libFuzzer target: StrToInt and TryStrToInt against each other and against
// a reference of the conversion rules written independently of them (by
// pattern and by comparing digit strings, where they accumulate).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system.h"

namespace {

bool Decimal(char c) { return c >= '0' && c <= '9'; }
bool Hexadecimal(char c) { return Decimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// An empty string fails, so a bare "$", "0x" or "-" is refused, as is empty input.
bool AllOf(std::string_view s, bool (*digit)(char)) {
  for (char c : s)
    if (!digit(c)) return false;
  return !s.empty();
}

// A string of zeros comes back empty, which the callers take as the value 0.
std::string_view WithoutLeadingZeros(std::string_view digits) {
  while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

// Optional leading spaces; then "$", "x", "X", "0x" or "0X" and hexadecimal
// digits, at most eight of them significant, taken as the 32-bit pattern; or
// an optional sign and decimal digits whose value fits 32 bits.
std::optional<std::int32_t> Reference(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  // No prefix here begins another, so their order doesn't matter. A matching prefix settles the
  // result: bad digits after it refuse the text without a try as decimal. A sign before a prefix,
  // as in "-$1", falls through to the decimal part and fails at the "$".
  for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
    if (s.substr(0, prefix.size()) != prefix) continue;
    const std::string_view digits = s.substr(prefix.size());
    if (!AllOf(digits, Hexadecimal)) return std::nullopt;
    const std::string_view significant = WithoutLeadingZeros(digits);
    if (significant.size() > 8) return std::nullopt;
    // Eight digits at most keep the value within 32 bits. "$FFFFFFFF" sets all of them and becomes
    // -1.
    const std::uint32_t bits =
        significant.empty() ? 0u : static_cast<std::uint32_t>(std::stoul(std::string(significant), nullptr, 16));
    return static_cast<std::int32_t>(bits);
  }
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (!AllOf(s, Decimal)) return std::nullopt;
  const std::string_view significant = WithoutLeadingZeros(s);
  const std::string_view limit = negative ? "2147483648" : "2147483647";
  // Without leading zeros, a longer string is a larger number, and strings of equal length sort as
  // their numbers do. So "-2147483648" passes and "2147483648" is refused, with no arithmetic that
  // could overflow.
  if (significant.size() > limit.size() || (significant.size() == limit.size() && significant > limit))
    return std::nullopt;
  // The wider type holds 2147483648 before it is negated.
  const long long magnitude = significant.empty() ? 0 : std::stoll(std::string(significant));
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

// Prints the bytes in hexadecimal, since the text may hold nulls or control characters, and aborts
// so that libFuzzer reports the input as a crash.
[[noreturn]] void Disagree(const String& text, const char* what) {
  std::fprintf(stderr, "%s for the %zu bytes:", what, text.size());
  for (unsigned char c : text) std::fprintf(stderr, " %02X", c);
  std::fprintf(stderr, "\n");
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const String text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::int32_t> expected = Reference(text);

  // Looked for after a failed conversion only, so an input that really converts to this number
  // raises no false alarm.
  constexpr int kUntouched = 0x5EED;
  int value = kUntouched;
  const bool converted = TryStrToInt(text, value);
  if (converted != expected.has_value()) Disagree(text, "TryStrToInt and the rules disagree on success");
  if (converted && value != *expected) Disagree(text, "TryStrToInt gives another value than the rules");
  if (!converted && value != kUntouched) Disagree(text, "a failed TryStrToInt changed the value");

  // An exception of any type but EConvertError is not caught here and ends the run as well.
  try {
    const int thrown_or_not = StrToInt(text);
    if (!converted) Disagree(text, "StrToInt converted what TryStrToInt refused");
    if (thrown_or_not != value) Disagree(text, "StrToInt and TryStrToInt give different values");
  } catch (const EConvertError& e) {
    if (converted) Disagree(text, "StrToInt refused what TryStrToInt converted");
    if (e.Message != "'" + text + "' is not a valid integer value")
      Disagree(text, "the error message is not the rule's");
  }
  return 0;
}
