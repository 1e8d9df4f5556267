#pragma once
// Strings, the root object, exceptions and the number conversions.
#include <exception>
#include <string>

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

// Text from outside (a display name, a file name, the toolkit's words) as a
// terminal may show it: control characters, C1 controls among them, and bytes
// that are no UTF-8 as escapes, never obeyed.
String ForTerminal(const String& text);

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
