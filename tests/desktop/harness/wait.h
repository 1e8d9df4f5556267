// Waiting on conditions. Desktop tests never sleep for a fixed time: they poll a
// condition until it holds or a deadline passes.
#pragma once

#include <chrono>
#include <functional>

namespace desk {

using Duration = std::chrono::milliseconds;

// For conditions that should hold almost at once (a window raised, a click seen).
inline constexpr Duration kDefaultTimeout{5000};
// For things that start a process (a program's first window, the window
// manager): on a machine busy with a parallel suite xfwm4 alone has taken
// more than 10 s to take the screen (its settings daemon starts by bus
// activation first).
inline constexpr Duration kStartTimeout{30000};
inline constexpr Duration kDefaultPoll{5};

// Calls `done` until it returns true or `timeout` has passed; returns its last
// answer. `done` is always called at least once, and once more after the
// deadline, so a condition that became true during the last poll still counts.
bool WaitUntil(const std::function<bool()>& done, Duration timeout = kDefaultTimeout, Duration poll = kDefaultPoll);

}  // namespace desk
