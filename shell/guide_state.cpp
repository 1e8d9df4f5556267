#include "shell/guide_state.h"

#include <charconv>
#include <climits>
#include <string_view>

namespace {

const char* ColourName(LineColour c) { return c == LineColour::kRed ? "red" : "blue"; }

// A whole number in plain decimal with an optional minus, and nothing else.
std::optional<int> Decimal(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// Reads one value; false, with why, where it is missing or not among those
// `take` accepts.
template <class Take>
bool Value(const StateValues& values, const char* key, String& why, Take take) {
  const auto found = values.find(key);
  if (found == values.end()) {
    why = String("it has no ") + key;
    return false;
  }
  if (take(found->second)) return true;
  constexpr std::size_t kShown = 32;
  const String& text = found->second;
  why = String("its ") + key + " \"" + (text.size() > kShown ? text.substr(0, kShown) + "..." : text) +
        "\" is out of range";
  return false;
}

auto NumberIn(int min, int max, int& into) {
  return [min, max, &into](const String& text) {
    const std::optional<int> n = Decimal(text);
    if (!n || *n < min || *n > max) return false;
    into = *n;
    return true;
  };
}

}  // namespace

String StatePath(const ProgramHelp& help) { return StateDirectory("screenguides") + "/" + help.name + ".conf"; }

StateValues ToStateValues(const GuideState& s) {
  StateValues values{{"version", std::to_string(kStateVersion)},
                     {"left", std::to_string(s.place.X)},
                     {"top", std::to_string(s.place.Y)},
                     {"on_top", s.on_top ? "true" : "false"}};
  if (s.colour) values["colour"] = ColourName(*s.colour);
  if (s.extent) values["extent"] = std::to_string(*s.extent);
  if (s.divisions) values["divisions"] = std::to_string(*s.divisions);
  return values;
}

std::optional<GuideState> FromStateValues(const StateValues& values, const GuideOptions& options, String& why) {
  int version = 0;
  if (!Value(values, "version", why, NumberIn(1, INT_MAX, version))) return std::nullopt;
  if (version != kStateVersion) {
    why = "it was written by a newer version (" + std::to_string(version) + ")";
    return std::nullopt;
  }
  GuideState s;
  if (!Value(values, "left", why, NumberIn(kPlaceMin, kPlaceMax, s.place.X)) ||
      !Value(values, "top", why, NumberIn(kPlaceMin, kPlaceMax, s.place.Y)) ||
      !Value(values, "on_top", why, [&](const String& text) {
        s.on_top = text == "true";
        return text == "true" || text == "false";
      }))
    return std::nullopt;
  if (options.colour && !Value(values, "colour", why, [&](const String& text) {
        s.colour = text == "red" ? LineColour::kRed : LineColour::kBlue;
        return text == "red" || text == "blue";
      }))
    return std::nullopt;
  if (options.extent != nullptr) {
    int extent = 0, divisions = 0;
    if (!Value(values, "extent", why, NumberIn(options.extent_min, options.extent_max, extent))) return std::nullopt;
    if (!Value(values, "divisions", why, [&](const String& text) {
          return NumberIn(0, 0, divisions)(text) || NumberIn(kDivisionsMin, kDivisionsMax, divisions)(text);
        }))
      return std::nullopt;
    s.extent = extent;
    s.divisions = divisions;
  }
  return s;
}

std::optional<GuideState> LoadGuideState(const ProgramHelp& help, std::FILE* err) {
  const String path = StatePath(help);
  const StateRead read = ReadStateFile(path, kStateMaxBytes);
  String why = read.why;
  std::optional<GuideState> state;
  if (read.outcome == StateRead::kRead) state = FromStateValues(read.values, help.options, why);
  if (!state) {
    std::fprintf(err, "%s: not restored from \"%s\": %s; the window opens as designed\n", help.name,
                 Escaped(path).c_str(), Escaped(why).c_str());
    std::fflush(err);
  }
  return state;
}

void SaveGuideState(const ProgramHelp& help, const GuideState& state, std::FILE* err) {
  const String path = StatePath(help);
  String why;
  if (WriteStateFile(path, ToStateValues(state), why)) return;
  std::fprintf(err, "%s: the window's state could not be saved to \"%s\": %s\n", help.name, Escaped(path).c_str(),
               Escaped(why).c_str());
  std::fflush(err);
}

StartOptions WithSavedState(const StartOptions& asked, const GuideState& saved) {
  StartOptions o = asked;
  o.on_top = asked.on_top || saved.on_top;
  if (!o.colour) o.colour = saved.colour;
  if (!o.extent) o.extent = saved.extent;
  if (!o.divisions && saved.divisions && *saved.divisions >= kDivisionsMin) o.divisions = saved.divisions;
  return o;
}
