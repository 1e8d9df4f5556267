// The harness as the owner of the CLIPBOARD selection, so a test can paste
// into a program the way a user pastes what another program copied.
#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "harness/wait.h"
#include "harness/xsession.h"

namespace desk {

class Clipboard {
 public:
  // Like any clipboard owner it answers every request at once, on its own
  // connection and thread, for as long as it lives: a program that asks for
  // the text never waits on the test.
  explicit Clipboard(XSession& x);
  ~Clipboard();
  Clipboard(const Clipboard&) = delete;
  Clipboard& operator=(const Clipboard&) = delete;

  // Takes the CLIPBOARD selection with `utf8` as its text (offered as
  // UTF8_STRING, STRING and text/plain; texts up to the server's request size,
  // no INCR transfers).
  void Set(std::string utf8);
  // Waits until a program has taken the text since the last Set(); false on timeout.
  bool WaitUntilTaken(Duration timeout = kDefaultTimeout);

 private:
  void Serve();
  bool Answer(const XSelectionRequestEvent& request);
  Atom Intern(const char* name);

  Display* dpy_ = nullptr;
  Window owner_ = 0;
  std::mutex mutex_;  // every Xlib call on dpy_, and text_
  std::string text_;
  std::atomic<int> taken_{0};
  std::atomic<bool> stop_{false};
  std::thread server_;
};

// What the owner of `selection` ("CLIPBOARD", "PRIMARY") gives as UTF8_STRING,
// asked for on a connection of its own as a pasting program would ask;
// nothing where there is no owner or no answer within `timeout`.
std::optional<std::string> ReadSelection(XSession& x, const char* selection, Duration timeout = kDefaultTimeout);

}  // namespace desk
