#pragma once
// The one JSON object the probe prints: keys in the order they are added.
#include <string>
#include <vector>

class JsonObject {
 public:
  void Number(const char* key, long long value);
  void String(const char* key, const std::string& value);
  void List(const char* key, const std::vector<long long>& values);
  std::string Text() const { return text_ + "}"; }

 private:
  void Key(const char* key);

  std::string text_ = "{";
  bool first_ = true;
};
