// The harness as the owner of the CLIPBOARD selection, so a test can paste
// into a program the way a user pastes what another program copied.
#pragma once

#include <X11/Xlib.h>

#include <string>

#include "harness/wait.h"
#include "harness/xsession.h"

namespace desk {

class Clipboard {
 public:
  explicit Clipboard(XSession& x);  // an unmapped window of the harness's own
  ~Clipboard();
  Clipboard(const Clipboard&) = delete;
  Clipboard& operator=(const Clipboard&) = delete;

  // Takes the CLIPBOARD selection with `utf8` as its text.
  void Set(std::string utf8);
  // Answers the programs' requests for the selection (its targets and the
  // text, as UTF8_STRING, STRING or text/plain) until one has taken the text
  // or `timeout` passes; true if one took it. Texts up to the server's
  // request size only (no INCR transfers).
  bool ServeUntilTaken(Duration timeout = kDefaultTimeout);

 private:
  bool Answer(const XSelectionRequestEvent& request);

  XSession& x_;
  Window owner_ = 0;
  std::string text_;
};

}  // namespace desk
