#pragma once
// Strings, the root object, exceptions and the number conversions.
#include <cstddef>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

using String = std::string;  // UTF-8

class TObject {
 public:
  virtual ~TObject() = default;
};

class Exception : public std::exception {
 public:
  explicit Exception(String message) : Message(std::move(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }
  String Message;
};

class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// How many characters of an outside text a line on a terminal shows: every
// path the system can open (PATH_MAX) whole.
inline constexpr std::size_t kShownInALine = 4096;

// Text from outside (an argument, a display or file name, the toolkit's words)
// as a message shows it, never obeyed: a byte that is no UTF-8, and a control
// below 0x80, as "\x1b"; any other character a terminal or a text layout would
// obey instead of showing (C1 controls, line and paragraph separators, format
// characters such as bidirectional overrides) as "\u{202e}". Beyond `budget`
// characters as shown, its start and end around an ellipsis; an escape is
// never cut.
String Escaped(std::string_view text, std::size_t budget = kShownInALine);

// The same, written to `to` as it goes. It allocates nothing, so a message
// still gets out when memory has run out.
void WriteEscaped(std::FILE* to, std::string_view text, std::size_t budget = kShownInALine);

// Decimal, no sign for non-negative values, no leading zeros or separators.
String IntToStr(int value);

// Optional leading spaces, then either an optional sign and decimal digits that
// fit a 32-bit signed integer, or one of "$", "x", "X", "0x", "0X" and up to
// eight significant hexadecimal digits taken as the 32-bit pattern. Leading
// zeros are allowed; nothing may follow the last digit. Anything else raises
// EConvertError "'<text>' is not a valid integer value".
int StrToInt(const String& text);

// The same rules without the exception: false where StrToInt would raise.
bool TryStrToInt(const String& text, int& value);
