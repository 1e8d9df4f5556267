/*
 * Offers text as the CLIPBOARD selection and reads a selection back as a pasting program would.
 * Set stores the text and takes ownership on the test's thread, while Serve answers requests on
 * another; mutex_ keeps the two apart on the shared connection. Answer reports whether text was
 * handed over, which raises the counter WaitUntilTaken watches. ReadSelection uses none of this
 * state and opens its own connection for a single request.
 */
#include "harness/clipboard.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <stdexcept>

namespace desk {

Clipboard::Clipboard(XSession& x) : dpy_(x.OpenConnection()) {
  if (!dpy_) throw std::runtime_error("Clipboard: cannot open a connection to " + x.display_name());
  XSetWindowAttributes a{};
  owner_ =
      XCreateWindow(dpy_, DefaultRootWindow(dpy_), -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, 0, &a);
  XSync(dpy_, False);
  // Started last, because Serve uses the connection at once.
  server_ = std::thread([this] { Serve(); });
}

Clipboard::~Clipboard() {
  stop_ = true;
  // The thread must be gone before its window and connection are. It notices stop_ after at most
  // one poll timeout when idle.
  server_.join();
  XDestroyWindow(dpy_, owner_);
  XCloseDisplay(dpy_);
}

Atom Clipboard::Intern(const char* name) { return XInternAtom(dpy_, name, False); }

void Clipboard::Set(std::string utf8) {
  std::lock_guard lock(mutex_);
  text_ = std::move(utf8);
  // Reset under the same lock as the text, so a request answered with the old text cannot count
  // for the new one.
  taken_ = 0;
  XSetSelectionOwner(dpy_, Intern("CLIPBOARD"), owner_, CurrentTime);
  XSync(dpy_, False);
  if (XGetSelectionOwner(dpy_, Intern("CLIPBOARD")) != owner_)
    throw std::runtime_error("the harness could not take the CLIPBOARD selection");
}

bool Clipboard::WaitUntilTaken(Duration timeout) {
  return WaitUntil([&] { return taken_ > 0; }, timeout, Duration(2));
}

void Clipboard::Serve() {
  while (!stop_) {
    pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
    // Waits without the lock, so Set is not held up. The 50 ms limit lets stop_ be noticed and
    // also picks up events that Set's round trips already moved from the socket into Xlib's queue,
    // where poll cannot see them.
    poll(&p, 1, 50);
    std::lock_guard lock(mutex_);
    while (XPending(dpy_)) {
      XEvent e;
      XNextEvent(dpy_, &e);
      if (e.type == SelectionRequest && Answer(e.xselectionrequest)) ++taken_;
    }
  }
}

bool Clipboard::Answer(const XSelectionRequestEvent& r) {
  const Atom text_targets[] = {Intern("UTF8_STRING"), XA_STRING, Intern("text/plain;charset=utf-8"),
                               Intern("text/plain")};
  // A requestor from before ICCCM names no property: the target stands in.
  const Atom property = r.property == None ? r.target : r.property;
  bool took_text = false;
  bool answered = true;
  if (r.target == Intern("TARGETS")) {
    Atom targets[] = {Intern("TARGETS"), text_targets[0], text_targets[1], text_targets[2], text_targets[3]};
    // Format 32 data is passed to Xlib as an array of longs, which Atom matches, even where a long
    // has 64 bits. Listing the targets does not count as taking the text.
    XChangeProperty(dpy_, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(targets), static_cast<int>(std::size(targets)));
  } else if (std::find(std::begin(text_targets), std::end(text_targets), r.target) != std::end(text_targets)) {
    XChangeProperty(dpy_, r.requestor, property, r.target, 8, PropModeReplace,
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
  // None tells the requestor it was refused. The data is already in the property by now, since the
  // requestor may read it as soon as this event arrives.
  reply.xselection.property = answered ? property : None;
  reply.xselection.time = r.time;
  XSendEvent(dpy_, r.requestor, False, 0, &reply);
  XFlush(dpy_);
  return took_text;
}

std::optional<std::string> ReadSelection(XSession& x, const char* selection, Duration timeout) {
  Display* dpy = x.OpenConnection();
  if (!dpy) throw std::runtime_error("ReadSelection: cannot open a connection to " + x.display_name());
  XSetWindowAttributes a{};
  const Window requestor =
      XCreateWindow(dpy, DefaultRootWindow(dpy), -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, 0, &a);
  const Atom which = XInternAtom(dpy, selection, False), utf8 = XInternAtom(dpy, "UTF8_STRING", False),
             into = XInternAtom(dpy, "DESK_PASTED", False);
  std::optional<std::string> text;
  if (XGetSelectionOwner(dpy, which) != None) {
    XConvertSelection(dpy, which, utf8, into, requestor, CurrentTime);
    XFlush(dpy);
    bool answered = false;
    WaitUntil(
        [&] {
          XEvent e;
          while (!answered && XCheckTypedWindowEvent(dpy, requestor, SelectionNotify, &e)) {
            answered = true;
            // A refusal ends the wait at once and leaves the result empty.
            if (e.xselection.property == None) break;
            Atom type = None;
            int format = 0;
            unsigned long count = 0, left = 0;
            unsigned char* data = nullptr;
            // The length counts 32-bit units, so 1 << 16 asks for up to 262144 bytes. True deletes
            // the property once it has been read to its end.
            if (XGetWindowProperty(dpy, requestor, into, 0, 1 << 16, True, AnyPropertyType, &type, &format, &count,
                                   &left, &data) == Success &&
                format == 8 && type == utf8)
              text = std::string(reinterpret_cast<char*>(data), count);
            if (data != nullptr) XFree(data);
          }
          return answered;
        },
        timeout, Duration(2));
  }
  XDestroyWindow(dpy, requestor);
  XCloseDisplay(dpy);
  return text;
}

}  // namespace desk
