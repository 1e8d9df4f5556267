#pragma once
// A small file of named values kept between runs in the user's state
// directory: read only when it is small and a regular file, written whole or
// not at all.
#include <cstddef>
#include <map>

#include "platform/system.h"

using StateValues = std::map<String, String>;

// The user's state directory for `folder`: $XDG_STATE_HOME/folder, or
// ~/.local/state/folder where the variable is unset, empty or not an
// absolute path.
String StateDirectory(const String& folder);

struct StateRead {
  enum Outcome { kRead, kMissing, kRefused } outcome = kMissing;
  StateValues values;  // when read
  String why;          // when missing or refused: what was wrong, in a few words
};

// The values in `path`; a file larger than `max_bytes`, or one that is not a
// regular file, is refused without being read.
StateRead ReadStateFile(const String& path, std::size_t max_bytes);

// Writes `values` to `path`, making its directory as needed: a temporary file
// beside it, renamed over the old one, so that a reader sees the old file or
// the new one, and of several writers at once the last one's. False, with
// what went wrong in `why`, when nothing could be written.
bool WriteStateFile(const String& path, const StateValues& values, String& why);
