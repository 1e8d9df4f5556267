#pragma once
// What `bench_probe run` is asked to do, as read from its command line.
//
// Coordinates are window coordinates. Any of them may be written in terms of
// H, the window's extent (its height, or for a guide that grows sideways its
// width): H, H+n, H-n, and H/d or H/d*m (H divided by d, remainder dropped,
// times m), each with an optional +n or -n after it. H is the extent at
// start-up and in the mixed use, the extent a step is expected to reach in a
// step check, and the extent before the step for the click point.
#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

struct Coord {
  bool relative = false;
  int divisor = 1;
  int multiple = 1;
  int offset = 0;
  int At(int extent) const { return relative ? extent / divisor * multiple + offset : offset; }
};

std::optional<Coord> ParseCoord(const std::string& text);
// Exactly `count` coordinates, comma-separated; `what` names the option in
// the message when they are not.
std::vector<Coord> ParseCoords(const std::string& text, std::size_t count, const char* what);

struct RectTemplate {
  Coord x, y, w, h;
};

struct PixelCheck {
  Coord x, y;
  int r = 0, g = 0, b = 0;
};

// One action of a use: a click or a key press, and what it must have brought
// about before the next one starts. Waiting for it, rather than for a fixed
// time, keeps a busy machine from running one action into the next (a click
// on a list that has not opened yet lands on whatever lies beneath).
struct UseAction {
  enum class Expect { kNothing, kResized, kMoved, kOpened, kClosed, kChanged };
  std::string text;                         // as given, for messages
  std::optional<std::vector<Coord>> click;  // else a key
  KeySym key = NoSymbol;
  unsigned modifiers = 0;
  Expect expect = Expect::kNothing;
};

struct Options {
  int height = 214;
  std::vector<RectTemplate> shape;
  std::vector<PixelCheck> pixels;
  int timeout_ms = 10000;
  int settle_ms = 300;
  int idle_ms = 0;
  std::optional<std::vector<Coord>> idle_click;  // clicked once before the idle window
  std::vector<UseAction> use;                    // the mixed use, before the idle window or the steps
  std::string use_snaps;                         // where to write the screen after each action
  std::optional<UseAction> after;                // the action the wake-ups after it are counted for
  int after_ms = 1000;
  int after_quiet_ms = 10;  // how long the program must have done nothing before the count starts
  int steps = 0;
  std::optional<std::vector<Coord>> click;
  bool key = false;
  std::vector<RectTemplate> step_shape;  // the shape a step must reach; the start-up shape if not given
  std::vector<PixelCheck> step_pixels;
  std::optional<std::vector<Coord>> step_label;
  int step_timeout_ms = 2000;
  int step_gap_ms = 1;
  int nudge_us = 250;
  std::string log = "/dev/null";
  std::string snap;
  std::vector<std::string> command;
};

// Refuses (through Usage) anything malformed or contradictory.
Options ParseRun(int argc, char** argv);
