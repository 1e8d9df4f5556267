/*
 * Turns the arguments of a run into an Options value, or ends the probe through Usage at the first
 * thing it cannot accept. ParseRun walks the arguments once and hands each option's value to a
 * small parser; shapes, pixels and click points all go through ParseCoords and from there to
 * ParseCoord and ParseNumber. The lowest layers report failure as an empty optional because they
 * do not know which option they serve, and the layers above turn that into a message. Checks that
 * span several options wait until the walk is over, so the options may come in any order.
 */
#include "options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "usage.h"

namespace {

// Takes text only if all of it is one decimal number within low and high. The empty text needs its
// own test: strtol would return 0 with *end at the terminator, which looks like a good zero.
std::optional<long> ParseNumber(const std::string& text, long low, long high) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  // strtol reports overflow through errno and leaves errno alone on success, so a value left from
  // an earlier call has to be cleared first.
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (errno || *end != '\0' || value < low || value > high) return std::nullopt;
  return value;
}

// The leading digits of text from pos on, which are consumed.
std::optional<int> TakeFactor(const std::string& text, std::size_t& pos) {
  const std::size_t from = pos;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
  // Without digits the substring is empty and ParseNumber refuses it. The lower bound of 1 keeps a
  // zero divisor out of Coord::At.
  const auto value = ParseNumber(text.substr(from, pos - from), 1, 100000);
  if (!value) return std::nullopt;
  return static_cast<int>(*value);
}

// Rectangles are separated by white space and their fields by commas: "0,0,H,20 0,20,50,H-20"
// gives two. Text made only of blanks gives none and is refused.
std::vector<RectTemplate> ParseShape(const std::string& text, const char* what) {
  std::vector<RectTemplate> rects;
  std::stringstream in(text);
  std::string item;
  while (in >> item) {
    const auto c = ParseCoords(item, 4, what);
    rects.push_back({c[0], c[1], c[2], c[3]});
  }
  if (rects.empty()) Usage(std::string(what) + " needs at least one rectangle");
  return rects;
}

PixelCheck ParsePixel(const std::string& text, const char* what) {
  const auto c = ParseCoords(text, 5, what);
  // Colours come through the coordinate parser, so one written with H has to be turned away here.
  // A bare H has offset 0 and would otherwise pass the range test as the colour 0.
  auto channel = [&](const Coord& v) {
    if (v.relative || v.offset < 0 || v.offset > 255) Usage("colour out of range in " + text);
    return v.offset;
  };
  return {c[0], c[1], channel(c[2]), channel(c[3]), channel(c[4])};
}

UseAction::Expect ParseExpect(const std::string& name, const std::string& whole) {
  using E = UseAction::Expect;
  static const std::map<std::string, E> kNames = {{"resized", E::kResized},
                                                  {"moved", E::kMoved},
                                                  {"opened", E::kOpened},
                                                  {"closed", E::kClosed},
                                                  {"changed", E::kChanged}};
  const auto it = kNames.find(name);
  // Usage does not return, so the iterator is valid in the line below.
  if (it == kNames.end()) Usage("unknown expectation in " + whole + " (resized, moved, opened, closed, changed)");
  return it->second;
}

// Splits "WHAT:EXPECT" at its last colon.
std::pair<std::string, UseAction::Expect> SplitExpect(const std::string& text) {
  // "10,H-5:resized" gives "10,H-5" and kResized. Text without a colon is passed on whole with
  // kNothing, which ParseRun accepts for a use but not for the counted action.
  const auto colon = text.rfind(':');
  if (colon == std::string::npos) return {text, UseAction::Expect::kNothing};
  return {text.substr(0, colon), ParseExpect(text.substr(colon + 1), text)};
}

UseAction ParseClickAction(const std::string& text, const char* what) {
  UseAction action;
  // The text is kept with its expectation, since messages quote the action as it was given.
  action.text = "click " + text;
  const auto [at, expect] = SplitExpect(text);
  action.click = ParseCoords(at, 2, what);
  action.expect = expect;
  return action;
}

UseAction ParseKeyAction(const std::string& text, const char* what) {
  UseAction action;
  action.text = "key " + text;
  auto [name, expect] = SplitExpect(text);
  action.expect = expect;
  static const std::pair<const char*, unsigned> kPrefixes[] = {
      {"ctrl+", ControlMask}, {"shift+", ShiftMask}, {"alt+", Mod1Mask}};
  // Strips modifier prefixes in whatever order they were written, going round until a pass removes
  // none. For "shift+ctrl+a" the first pass takes only "shift+", as "ctrl+" was tried before it;
  // the second takes "ctrl+", and the third finds nothing and leaves "a".
  for (bool more = true; more;) {
    more = false;
    for (const auto& [prefix, mask] : kPrefixes) {
      // The name must be longer than the prefix, so a bare "ctrl+" is left as it is and fails the
      // keysym lookup below.
      if (name.size() > std::strlen(prefix) && name.rfind(prefix, 0) == 0) {
        action.modifiers |= mask;
        name = name.substr(std::strlen(prefix));
        more = true;
      }
    }
  }
  action.key = XStringToKeysym(name.c_str());
  if (action.key == NoSymbol) Usage(std::string("no such key in ") + what + ": " + text);
  return action;
}

}  // namespace

// Reads a plain number or the H forms. "H/3*2+5" gives divisor 3, multiple 2 and offset 5, which
// At(214) makes 214 / 3 = 71, times 2 = 142, plus 5 = 147.
std::optional<Coord> ParseCoord(const std::string& text) {
  Coord coord;
  std::size_t pos = 0;
  if (!text.empty() && (text[0] == 'H' || text[0] == 'h')) {
    coord.relative = true;
    pos = 1;
    if (pos < text.size() && text[pos] == '/') {
      // The increment steps over the slash; TakeFactor then moves pos past the digits, so the
      // tests that follow look at the first character after them.
      const auto divisor = TakeFactor(text, ++pos);
      if (!divisor) return std::nullopt;
      coord.divisor = *divisor;
      if (pos < text.size() && text[pos] == '*') {
        const auto multiple = TakeFactor(text, ++pos);
        if (!multiple) return std::nullopt;
        coord.multiple = *multiple;
      }
    }
    if (pos == text.size()) return coord;
    // After an H part the offset must carry a sign, so "H5" is refused. The sign is left in place
    // for strtol to read.
    if (text[pos] != '+' && text[pos] != '-') return std::nullopt;
  }
  const auto value = ParseNumber(text.substr(pos), -100000, 100000);
  if (!value) return std::nullopt;
  coord.offset = static_cast<int>(*value);
  return coord;
}

// An empty field between two commas is refused as a bad number. The exact count matters to the
// callers, which index the result without looking at its size.
std::vector<Coord> ParseCoords(const std::string& text, std::size_t count, const char* what) {
  std::vector<Coord> coords;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    const auto coord = ParseCoord(item);
    if (!coord) Usage(std::string("bad number in ") + what + ": " + text);
    coords.push_back(*coord);
  }
  if (coords.size() != count) Usage(std::string("wrong number of fields in ") + what + ": " + text);
  return coords;
}

// Reading starts at argv[0], so the caller must pass the arguments from the first option on,
// without the program's or the subcommand's name.
Options ParseRun(int argc, char** argv) {
  Options o;
  int i = 0;
  // Moves i onto the value; the loop's own increment then steps to the next option. It must
  // therefore be called exactly once for each option that takes a value.
  auto value = [&](const char* name) -> std::string {
    if (i + 1 >= argc) Usage(std::string(name) + " needs a value");
    return argv[++i];
  };
  // The upper bound keeps the cast to int from losing anything.
  auto number = [&](const char* name) {
    const auto n = ParseNumber(value(name), 0, 10000000);
    if (!n) Usage(std::string("bad value for ") + name);
    return static_cast<int>(*n);
  };
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    // Everything after the "--" belongs to the program to start, including words that look like
    // options of the probe.
    if (a == "--") {
      for (++i; i < argc; ++i) o.command.push_back(argv[i]);
      break;
    }
    // A repeated option replaces its earlier value, except that pixels and uses are appended.
    // --use-click and --use-key share one list and so keep their order, while --after-click and
    // --after-key share one slot, where the last one given wins.
    if (a == "--height")
      o.height = number("--height");
    else if (a == "--shape")
      o.shape = ParseShape(value("--shape"), "--shape");
    else if (a == "--pixel")
      o.pixels.push_back(ParsePixel(value("--pixel"), "--pixel"));
    else if (a == "--timeout-ms")
      o.timeout_ms = number("--timeout-ms");
    else if (a == "--settle-ms")
      o.settle_ms = number("--settle-ms");
    else if (a == "--idle-ms")
      o.idle_ms = number("--idle-ms");
    else if (a == "--idle-click")
      o.idle_click = ParseCoords(value("--idle-click"), 2, "--idle-click");
    else if (a == "--use-click")
      o.use.push_back(ParseClickAction(value("--use-click"), "--use-click"));
    else if (a == "--use-key")
      o.use.push_back(ParseKeyAction(value("--use-key"), "--use-key"));
    else if (a == "--use-snaps")
      o.use_snaps = value("--use-snaps");
    else if (a == "--after-click")
      o.after = ParseClickAction(value("--after-click"), "--after-click");
    else if (a == "--after-key")
      o.after = ParseKeyAction(value("--after-key"), "--after-key");
    else if (a == "--after-ms")
      o.after_ms = number("--after-ms");
    else if (a == "--after-quiet-ms")
      o.after_quiet_ms = number("--after-quiet-ms");
    else if (a == "--steps")
      o.steps = number("--steps");
    else if (a == "--click")
      o.click = ParseCoords(value("--click"), 2, "--click");
    else if (a == "--key")
      o.key = true;
    else if (a == "--step-shape")
      o.step_shape = ParseShape(value("--step-shape"), "--step-shape");
    else if (a == "--step-pixel")
      o.step_pixels.push_back(ParsePixel(value("--step-pixel"), "--step-pixel"));
    else if (a == "--step-label")
      o.step_label = ParseCoords(value("--step-label"), 4, "--step-label");
    else if (a == "--step-timeout-ms")
      o.step_timeout_ms = number("--step-timeout-ms");
    else if (a == "--step-gap-ms")
      o.step_gap_ms = number("--step-gap-ms");
    else if (a == "--nudge-us")
      o.nudge_us = number("--nudge-us");
    else if (a == "--log")
      o.log = value("--log");
    else if (a == "--snap")
      o.snap = value("--snap");
    else
      Usage("unknown option " + a);
  }
  if (o.command.empty()) Usage("no program given after --");
  // This has to come before the check for something to wait for, which thereby accepts a plain
  // --shape as well.
  if (o.step_shape.empty()) o.step_shape = o.shape;
  if (o.steps && !o.click && !o.key) Usage("--steps needs --click or --key");
  if (o.steps && o.step_shape.empty() && o.step_pixels.empty() && !o.step_label)
    Usage("--steps needs something to wait for: --shape, --step-shape, --step-pixel or --step-label");
  // Without an expected effect nothing would say when the action landed,
  // and so when the counted time begins.
  if (o.after && o.after->expect == UseAction::Expect::kNothing)
    Usage("--after-click and --after-key need :EXPECT, what shows that the action landed");
  return o;
}
