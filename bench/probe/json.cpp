/*
 * Builds the object as text, one member at a time. Text() adds the closing brace to a copy, so
 * members can still be added afterwards.
 */
#include "json.h"

#include <cstdio>

// The key is written unescaped and not checked for duplicates.
void JsonObject::Key(const char* key) {
  if (!first_) text_ += ',';
  first_ = false;
  text_ += '"';
  text_ += key;
  text_ += "\":";
}

void JsonObject::Number(const char* key, long long value) {
  Key(key);
  text_ += std::to_string(value);
}

void JsonObject::String(const char* key, const std::string& value) {
  Key(key);
  text_ += '"';
  for (char ch : value) {
    if (ch == '"' || ch == '\\') {
      text_ += '\\';
      text_ += ch;
    } else if (static_cast<unsigned char>(ch) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", ch);
      text_ += escaped;
    } else {
      text_ += ch;
    }
  }
  text_ += '"';
}

void JsonObject::List(const char* key, const std::vector<long long>& values) {
  Key(key);
  text_ += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) text_ += ',';
    text_ += std::to_string(values[i]);
  }
  text_ += ']';
}
