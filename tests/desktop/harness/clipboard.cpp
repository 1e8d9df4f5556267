#include "harness/clipboard.h"

#include <X11/Xatom.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace desk {

Clipboard::Clipboard(XSession& x) : x_(x) {
  XSetWindowAttributes a{};
  owner_ = XCreateWindow(x_.dpy(), x_.root(), -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, 0, &a);
  XSync(x_.dpy(), False);
}

Clipboard::~Clipboard() {
  XDestroyWindow(x_.dpy(), owner_);
  XSync(x_.dpy(), False);
}

void Clipboard::Set(std::string utf8) {
  text_ = std::move(utf8);
  XSetSelectionOwner(x_.dpy(), x_.atom("CLIPBOARD"), owner_, CurrentTime);
  XSync(x_.dpy(), False);
  if (XGetSelectionOwner(x_.dpy(), x_.atom("CLIPBOARD")) != owner_)
    throw std::runtime_error("the harness could not take the CLIPBOARD selection");
}

bool Clipboard::Answer(const XSelectionRequestEvent& r) {
  const Atom text_targets[] = {x_.atom("UTF8_STRING"), XA_STRING, x_.atom("text/plain;charset=utf-8"),
                               x_.atom("text/plain")};
  // A requestor from before ICCCM names no property: the target stands in.
  const Atom property = r.property == None ? r.target : r.property;
  bool took_text = false;
  bool answered = true;
  if (r.target == x_.atom("TARGETS")) {
    Atom targets[] = {x_.atom("TARGETS"), text_targets[0], text_targets[1], text_targets[2], text_targets[3]};
    XChangeProperty(x_.dpy(), r.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(targets), static_cast<int>(std::size(targets)));
  } else if (std::find(std::begin(text_targets), std::end(text_targets), r.target) != std::end(text_targets)) {
    XChangeProperty(x_.dpy(), r.requestor, property, r.target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text_.data()), static_cast<int>(text_.size()));
    took_text = true;
  } else {
    answered = false;  // a target we do not offer
  }
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = r.requestor;
  reply.xselection.selection = r.selection;
  reply.xselection.target = r.target;
  reply.xselection.property = answered ? property : None;
  reply.xselection.time = r.time;
  XSendEvent(x_.dpy(), r.requestor, False, 0, &reply);
  XFlush(x_.dpy());
  return took_text;
}

bool Clipboard::ServeUntilTaken(Duration timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    XEvent e;
    if (XCheckTypedWindowEvent(x_.dpy(), owner_, SelectionRequest, &e)) {
      if (Answer(e.xselectionrequest)) return true;
      continue;
    }
    XSync(x_.dpy(), False);
    if (!XPending(x_.dpy())) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

}  // namespace desk
