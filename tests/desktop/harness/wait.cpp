/*
 * Polls a condition on the calling thread until a deadline.
 */
#include "harness/wait.h"

#include <thread>

namespace desk {

bool WaitUntil(const std::function<bool()>& done, Duration timeout, Duration poll) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return done();
    // Not shortened near the deadline, so a wait can overrun by a poll.
    std::this_thread::sleep_for(poll);
  }
}

}  // namespace desk
