/*
 * Turns SIGTERM into an ordinary close of a form: the handler writes one byte to a pipe, and a
 * notifier on the pipe's other end wakes the event loop, which calls Close.
 */
#include "platform/qt/termination.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "platform/forms.h"
#include "platform/qt/native.h"

namespace {

int wake_pipe[2] = {-1, -1};

// All a signal handler may safely do: one write to a pipe that never blocks.
void Noted(int) {
  // The interrupted code may be about to read errno, which write can change.
  const int saved = errno;
  const char byte = 1;
  const ssize_t ignored = write(wake_pipe[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

}  // namespace

void CloseOnTermination(TForm* closing) {
  // A second call changes nothing: the first form stays the one closed.
  if (wake_pipe[0] >= 0 || pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(wake_pipe[0], QSocketNotifier::Read, Q(closing->Native()));
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [closing] {
    char drained[16];
    // Emptied first, or the notifier would fire again; several signals waiting together make one
    // Close.
    while (read(wake_pipe[0], drained, sizeof drained) > 0) {
    }
    Guarded([&] { closing->Close(); });
  });
  struct sigaction action{};
  action.sa_handler = &Noted;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
}
