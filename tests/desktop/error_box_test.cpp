// The error box of a failed conversion, whatever the user pastes into the
// drop-down's field.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <iostream>

#include "guide_window.h"

namespace guides {
namespace {

// Holds the clipboard with `text`, as another program would after a copy,
// and hands it to whoever asks while the test waits on something.
class Clipboard {
 public:
  Clipboard(desk::XSession& x, std::string text) : x_(x), text_(std::move(text)) {
    owner_ = XCreateSimpleWindow(x.dpy(), x.root(), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(x.dpy(), x.atom("CLIPBOARD"), owner_, CurrentTime);
    XSync(x.dpy(), False);
  }
  ~Clipboard() { XDestroyWindow(x_.dpy(), owner_); }

  // Answers requests for the text until `done` holds; false on timeout.
  bool ServeUntil(const std::function<bool()>& done, desk::Duration timeout = desk::kDefaultTimeout) {
    return desk::WaitUntil(
        [&] {
          XSync(x_.dpy(), False);
          XEvent e;
          while (XCheckTypedWindowEvent(x_.dpy(), owner_, SelectionRequest, &e)) Answer(e.xselectionrequest);
          return done();
        },
        timeout);
  }

 private:
  void Answer(const XSelectionRequestEvent& r) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.time = r.time;
    reply.xselection.property = None;
    const Atom into = r.property != None ? r.property : r.target;
    const Atom utf8 = x_.atom("UTF8_STRING");
    if (r.target == x_.atom("TARGETS")) {
      const Atom targets[] = {x_.atom("TARGETS"), utf8};
      XChangeProperty(x_.dpy(), r.requestor, into, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(targets), 2);
      reply.xselection.property = into;
    } else if (r.target == utf8) {
      XChangeProperty(x_.dpy(), r.requestor, into, utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text_.data()), static_cast<int>(text_.size()));
      reply.xselection.property = into;
    }
    XSendEvent(x_.dpy(), r.requestor, False, 0, &reply);
    XFlush(x_.dpy());
  }

  desk::XSession& x_;
  std::string text_;
  Window owner_ = 0;
};

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class RowGuideErrorBox : public ::testing::Test {
 protected:
  Window ErrorBox() {
    for (Window w : g.app().Windows())
      if (w != g.window() && desk::WindowTitle(g.x(), w) == "rowguide") return w;
    return 0;
  }
  // Replaces the field's text with `text` through the clipboard; returns the box.
  Window Paste(const std::string& text) {
    g.Click(10, 22);
    desk::KeyTap(g.x(), XK_a, ControlMask);
    Clipboard clipboard(g.x(), text);
    desk::KeyTap(g.x(), XK_v, ControlMask);
    Window box = 0;
    clipboard.ServeUntil([&] { return (box = ErrorBox()) != 0 && desk::RootGeometry(g.x(), box).has_value(); });
    return box;
  }
  void Close(Window box) {
    desk::KeyTap(g.x(), XK_Return);
    ASSERT_TRUE(g.WaitFor([&] { return !desk::WindowViewable(g.x(), box); }));
    ASSERT_TRUE(g.WaitFor([&] { return desk::ActiveWindow(g.x()) == g.window(); }));
  }

  // Seconds from a Backspace that leaves a text that does not convert to its
  // box on the screen, the middle one of three.
  double MedianSecondsToBox() {
    std::vector<double> seconds;
    for (int i = 0; i < 3; ++i) {
      const auto start = std::chrono::steady_clock::now();
      desk::KeyTap(g.x(), XK_BackSpace);
      Window box = 0;
      if (!g.WaitFor([&] { return (box = ErrorBox()) != 0 && desk::WindowViewable(g.x(), box); })) return 1e9;
      seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      Close(box);
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[1];
  }

  GuideWindow g{ROWGUIDE_BINARY};
};

TEST_F(RowGuideErrorBox, WhateverIsPastedTheWholeBoxWithItsButtonFitsOnTheScreen) {
  const struct {
    const char* what;
    std::string pasted;
  } cases[] = {
      {"1000 letters", std::string(1000, 'x')},
      {"the longest text the field holds, with spaces", Repeat("7 ", 16384)},
      {"a thousand line separators", "1" + Repeat("\u2028", 1000) + "2"},
      {"paragraph separators and next-line controls", Repeat("3\u2029\u0085", 400)},
      {"wide characters", Repeat("\u2e3b", 600)},
  };
  const Rect screen{0, 0, g.x().width(), g.x().height()};
  for (const auto& c : cases) {
    const Window box = Paste(c.pasted);
    ASSERT_NE(box, 0u) << c.what << ": no error box";
    // Settled: the box may be laid out again once it is mapped.
    Rect at;
    g.WaitFor([&] {
      const Rect before = at;
      at = desk::RootGeometry(g.x(), box).value_or(Rect{});
      return at == before;
    });
    g.SaveScreen(c.what);
    EXPECT_TRUE(screen.Contains(at.x, at.y) && screen.Contains(at.x + at.width - 1, at.y + at.height - 1))
        << c.what << ": the box at " << at << " is not all on the screen";
    // The message is about 75 characters however long the text: a box as
    // wide as the toolkit lets a line grow (1000 pixels) has cut its line.
    EXPECT_LT(at.width, 800) << c.what;
    EXPECT_LT(at.height, 200) << c.what;
    Close(box);
  }
  EXPECT_EQ(g.app().Windows().size(), 1u);
  EXPECT_EQ(g.Shape().Area(), 41 * 214 + 2 * 471) << "nothing else changed";
}

TEST_F(RowGuideErrorBox, OpensAsQuicklyForTheLongestTextTheFieldHoldsAsForAShortOne) {
  const auto seconds_to_box = [&](const std::string& text) {
    const Window first = Paste(text);
    if (first == 0) return 1e9;
    Close(first);
    g.Click(10, 22);
    desk::KeyTap(g.x(), XK_End);
    return MedianSecondsToBox();
  };
  const double short_text = seconds_to_box("row" + std::string(3, 'x'));
  const double longest = seconds_to_box(std::string(32764, '8') + "xxx");
  RecordProperty("seconds_to_box", std::to_string(short_text) + " " + std::to_string(longest));
  std::cout << "keystroke to visible box, s: short text " << short_text << ", 32767 characters " << longest << "\n";
  EXPECT_LT(longest, 3 * short_text + 0.1);
}

}  // namespace
}  // namespace guides
