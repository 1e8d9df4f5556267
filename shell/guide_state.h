#pragma once
// How a guide was closed, kept between runs in the user's state directory:
// its place, and what its controls were set to. The same for all four
// guides; what a guide lacks (an extent, the colour chips) it neither writes
// nor reads.
#include <cstdio>
#include <optional>

#include "platform/state_file.h"
#include "platform/winapi.h"
#include "shell/command_line.h"

struct GuideState {
  TPoint place;  // the window's top-left corner on the screen
  bool on_top = false;
  std::optional<LineColour> colour;  // guides with the colour chips
  std::optional<int> extent;         // the row and column guides
  std::optional<int> divisions;      // with the extent: 2 to 9 as picked from the list, or 0 for none
  friend bool operator==(const GuideState&, const GuideState&) = default;
};

// The version a state file is written in; a later one is not read.
inline constexpr int kStateVersion = 1;
// A state file is a few lines; anything larger is not read.
inline constexpr std::size_t kStateMaxBytes = 64 * 1024;

// Where the guide `help.name` keeps its state.
String StatePath(const ProgramHelp& help);

StateValues ToStateValues(const GuideState& state);
// The state the values hold for a guide that takes `options`; nothing, with
// why in `why`, where the version is not this one or a value the guide has is
// missing or out of range.
std::optional<GuideState> FromStateValues(const StateValues& values, const GuideOptions& options, String& why);

// The state the guide was last closed in; nothing, after one line on `err`
// naming the file, where there is none or it cannot be used.
std::optional<GuideState> LoadGuideState(const ProgramHelp& help, std::FILE* err = stderr);
// Keeps `state` for the next --restore; one line on `err` where it cannot.
void SaveGuideState(const ProgramHelp& help, const GuideState& state, std::FILE* err = stderr);

// What the window is to do at start: what the command line asked, and where
// it asked nothing, what the saved state holds (its place aside: see
// OverlayWindow::OpenWhereSaved).
StartOptions WithSavedState(const StartOptions& asked, const GuideState& saved);
