#pragma once
// The probe's one clock: steady, so that a step is never dated by a jump of
// the wall clock.
#include <chrono>

using Clock = std::chrono::steady_clock;

inline long long MicrosBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration_cast<std::chrono::microseconds>(to - from).count();
}
