// The error box of a failed conversion, whatever the user pastes into the
// drop-down's field.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>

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

// The message of an error box as its pixels show it: the dark pixels right
// of the stop icon, above the row of the OK button.
class ShownMessage {
 public:
  // A run of columns with ink, left to right: one glyph, or glyphs that touch.
  struct Glyph {
    int left, right, top, bottom;  // in the box, inclusive
  };
  // The message from the quote that closes the quoted text to the end.
  struct Wording {
    int width = 0;  // columns
    long ink = 0;   // pixels
  };

  explicit ShownMessage(desk::Image box) : box_(std::move(box)) {
    int icon_right = -1;
    for (int y = 0; y < box_.height(); ++y)
      for (int x = 0; x < box_.width(); ++x) {
        const Rgb c = box_.pixel(x, y);
        if (c.r > 150 && c.g < 100 && c.b < 100) icon_right = std::max(icon_right, x);
      }
    text_left_ = icon_right + 8;  // past the icon's soft edge
    // Bands of rows with ink: the message's lines, then the button's.
    std::vector<std::pair<int, int>> bands;
    for (int y = 0; y < box_.height(); ++y) {
      if (!RowHasInk(y)) continue;
      if (!bands.empty() && bands.back().second >= y - 3)
        bands.back().second = y;
      else
        bands.emplace_back(y, y);
    }
    if (bands.size() < 2) return;
    top_ = bands.front().first;
    bottom_ = bands[bands.size() - 2].second;
    for (int x = text_left_; x < box_.width(); ++x) {
      int top = -1, bottom = -1;
      for (int y = top_; y <= bottom_; ++y)
        if (Ink(x, y)) {
          if (top < 0) top = y;
          bottom = y;
        }
      if (top < 0) continue;
      if (!glyphs_.empty() && glyphs_.back().right == x - 1) {
        Glyph& g = glyphs_.back();
        g = {g.left, x, std::min(g.top, top), std::max(g.bottom, bottom)};
      } else {
        glyphs_.push_back({x, x, top, bottom});
      }
    }
  }

  bool empty() const { return glyphs_.empty(); }
  // The rows its ink spans: one line's, or more.
  int height() const { return bottom_ - top_ + 1; }
  const std::vector<Glyph>& glyphs() const { return glyphs_; }
  // A quote mark has ink only in the upper half of the line, a full stop only
  // in the lower half.
  bool IsQuote(const Glyph& g) const { return 2 * g.bottom < top_ + bottom_; }
  bool IsFullStop(const Glyph& g) const { return 2 * g.top > top_ + bottom_; }
  bool OpensWithAQuote() const { return !empty() && IsQuote(glyphs_.front()); }
  bool EndsWithAFullStop() const { return !empty() && IsFullStop(glyphs_.back()); }

  // Nothing if no quote closes a quoted text. Glyphs sit at fractional
  // positions, so the same words differ from box to box by a pixel here and
  // there, but not in their width.
  std::optional<Wording> TheWording() const {
    std::size_t close = 2;
    while (close < glyphs_.size() && !IsQuote(glyphs_[close])) ++close;
    if (close >= glyphs_.size()) return std::nullopt;
    Wording w{glyphs_.back().right - glyphs_[close].left + 1, 0};
    for (int x = glyphs_[close].left; x <= glyphs_.back().right; ++x)
      for (int y = top_; y <= bottom_; ++y) w.ink += Ink(x, y);
    return w;
  }

 private:
  bool Ink(int x, int y) const {
    const Rgb c = box_.pixel(x, y);
    return c.r + c.g + c.b < 3 * 160;
  }
  bool RowHasInk(int y) const {
    for (int x = text_left_; x < box_.width(); ++x)
      if (Ink(x, y)) return true;
    return false;
  }

  desk::Image box_;
  int text_left_ = 0;
  int top_ = 0, bottom_ = -1;
  std::vector<Glyph> glyphs_;
};

// Whether `shown` is the message of `reference`, a short text's one-line box,
// with another quoted text: left to right, on one line, the whole wording.
::testing::AssertionResult ReadsLikeTheReference(const ShownMessage& shown, const ShownMessage& reference) {
  if (shown.empty()) return ::testing::AssertionFailure() << "no message";
  if (2 * shown.height() >= 3 * reference.height())
    return ::testing::AssertionFailure() << "more than one line: " << shown.height() << " rows of ink, one line "
                                         << reference.height();
  if (!shown.OpensWithAQuote()) return ::testing::AssertionFailure() << "does not open with the quote";
  if (!shown.EndsWithAFullStop()) return ::testing::AssertionFailure() << "does not end with the full stop";
  const auto wording = shown.TheWording();
  const auto expected = reference.TheWording();
  if (!wording) return ::testing::AssertionFailure() << "no quote closes the quoted text";
  if (std::abs(wording->width - expected->width) > 1 || std::abs(wording->ink - expected->ink) * 20 > expected->ink)
    return ::testing::AssertionFailure() << "the wording is " << wording->width << " pixels wide with " << wording->ink
                                         << " of ink, not " << expected->width << " with " << expected->ink;
  return ::testing::AssertionSuccess();
}

// The row guide's drop-down and the error box it brings up.
Window ErrorBoxOf(GuideWindow& g) {
  for (Window w : g.app().Windows())
    if (w != g.window() && desk::WindowTitle(g.x(), w) == "rowguide") return w;
  return 0;
}

// Replaces the field's text with `text` through the clipboard; returns the box.
Window PasteInto(GuideWindow& g, const std::string& text) {
  g.Click(10, 22);
  desk::KeyTap(g.x(), XK_a, ControlMask);
  Clipboard clipboard(g.x(), text);
  desk::KeyTap(g.x(), XK_v, ControlMask);
  Window box = 0;
  clipboard.ServeUntil([&] { return (box = ErrorBoxOf(g)) != 0 && desk::RootGeometry(g.x(), box).has_value(); });
  return box;
}

void CloseBox(GuideWindow& g, Window box) {
  desk::KeyTap(g.x(), XK_Return);
  ASSERT_TRUE(g.WaitFor([&] { return !desk::WindowViewable(g.x(), box); }));
  ASSERT_TRUE(g.WaitFor([&] { return desk::ActiveWindow(g.x()) == g.window(); }));
}

// Where the box is once it has settled: it may be laid out again once mapped.
Rect SettledPlace(GuideWindow& g, Window box) {
  Rect at;
  g.WaitFor([&] {
    const Rect before = at;
    at = desk::RootGeometry(g.x(), box).value_or(Rect{});
    return at == before;
  });
  return at;
}

// The message shown for `text`; the box is closed again.
ShownMessage MessageFor(GuideWindow& g, const std::string& text, const std::string& what) {
  const Window box = PasteInto(g, text);
  EXPECT_NE(box, 0u) << what << ": no error box";
  ShownMessage shown(desk::SettledScreenshot(g.x(), SettledPlace(g, box)));
  g.SaveScreen(what);
  CloseBox(g, box);
  return shown;
}

class RowGuideErrorBox : public ::testing::Test {
 protected:
  explicit RowGuideErrorBox(int screen_width = 1920, int screen_height = 1080)
      : g(ROWGUIDE_BINARY, true, screen_width, screen_height) {}

  Window ErrorBox() { return ErrorBoxOf(g); }
  Window Paste(const std::string& text) { return PasteInto(g, text); }
  void Close(Window box) { CloseBox(g, box); }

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

  GuideWindow g;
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
    const Rect at = SettledPlace(g, box);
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
  // The box lays out a cut of the text, never the whole of it, so the
  // longest text costs about what a short one does. The slack is for a busy
  // machine, where the longest text's box once came 0.27 s behind.
  EXPECT_LT(longest, 3 * short_text + 0.5);
}

TEST_F(RowGuideErrorBox, AQuotedTextInAnyDirectionStaysBetweenItsQuotesAndTheMessageReadsLeftToRight) {
  const ShownMessage reference = MessageFor(g, "x", "a Latin letter");
  ASSERT_TRUE(reference.OpensWithAQuote() && reference.EndsWithAFullStop() && reference.TheWording());
  const struct {
    const char* what;
    std::string pasted;
  } cases[] = {
      {"a Hebrew letter", "\u05d0"},
      {"Hebrew letters and digits", "\u05d0\u05d1 12"},
      {"digits and a Hebrew letter", "12 \u05d0"},
      {"an Arabic word", "\u0645\u0631\u062d\u0628\u0627"},
      {"Latin and Hebrew", "ab \u05d0"},
  };
  for (const auto& c : cases) EXPECT_TRUE(ReadsLikeTheReference(MessageFor(g, c.pasted, c.what), reference)) << c.what;
}

TEST_F(RowGuideErrorBox, ALongTextIsShortenedToOneLineAndTheWordingStaysWhole) {
  const ShownMessage reference = MessageFor(g, "x", "a short text");
  const struct {
    const char* what;
    std::string pasted;
  } cases[] = {
      {"300 letters", std::string(300, 'x')},
      {"300 letters and spaces", Repeat("7 ", 150)},
      {"300 Hebrew letters", Repeat("\u05d0", 300)},
      {"wide characters", Repeat("\u2e3b", 600)},
  };
  for (const auto& c : cases) EXPECT_TRUE(ReadsLikeTheReference(MessageFor(g, c.pasted, c.what), reference)) << c.what;
}

// On a screen this narrow the toolkit wraps a message beyond 160 pixels.
class RowGuideErrorBoxOnASmallScreen : public RowGuideErrorBox {
 protected:
  RowGuideErrorBoxOnASmallScreen() : RowGuideErrorBox(320, 200) {}
};

TEST_F(RowGuideErrorBoxOnASmallScreen, TheWholeWordingFitsOnOneLineOnTheScreen) {
  // The box as a wide screen shows it.
  GuideWindow wide(ROWGUIDE_BINARY);
  const ShownMessage reference = MessageFor(wide, "x", "a short text on a wide screen");
  const struct {
    const char* what;
    std::string pasted;
  } cases[] = {
      {"a short text", "x"},
      {"300 letters", std::string(300, 'x')},
      {"a Hebrew letter", "\u05d0"},
      {"wide characters", Repeat("\u2e3b", 600)},
  };
  const Rect screen{0, 0, g.x().width(), g.x().height()};
  for (const auto& c : cases) {
    const Window box = Paste(c.pasted);
    ASSERT_NE(box, 0u) << c.what << ": no error box";
    const Rect at = SettledPlace(g, box);
    const ShownMessage shown(desk::SettledScreenshot(g.x(), at));
    g.SaveScreen(c.what);
    EXPECT_TRUE(ReadsLikeTheReference(shown, reference)) << c.what;
    EXPECT_TRUE(screen.Contains(at.x, at.y) && screen.Contains(at.x + at.width - 1, at.y + at.height - 1))
        << c.what << ": the box at " << at << " is not all on the screen";
    Close(box);
  }
}

// Resident memory of a process, in bytes.
long ResidentBytes(pid_t pid) {
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

TEST_F(RowGuideErrorBox, MemoryStaysFlatOverThousandsOfBoxes) {
#ifdef DESK_SANITIZED_BUILD
  // AddressSanitizer holds freed memory back on purpose; its leak check at
  // exit stands in for the bound.
  GTEST_SKIP() << "resident memory means nothing under AddressSanitizer";
#endif
  g.Click(10, 22);
  desk::KeyTap(g.x(), XK_End);
  // "rowx" and "row" in turn, each a box closed with Return.
  int shown = 0;
  const auto boxes = [&](int n) {
    for (int i = 0; i < n; ++i, ++shown) {
      desk::KeyTap(g.x(), shown % 2 == 0 ? XK_x : XK_BackSpace);
      Window box = 0;
      ASSERT_TRUE(g.WaitFor([&] { return (box = ErrorBox()) != 0 && desk::ActiveWindow(g.x()) == box; }))
          << "box " << shown;
      desk::KeyTap(g.x(), XK_Return);
      ASSERT_TRUE(g.WaitFor([&] { return desk::ActiveWindow(g.x()) == g.window(); })) << "box " << shown;
    }
  };
  // The first boxes load the faces, the pictures and the toolkit's caches.
  ASSERT_NO_FATAL_FAILURE(boxes(100));
  const long before = ResidentBytes(g.app().pid());
  constexpr int kBoxes = 1000;
  ASSERT_NO_FATAL_FAILURE(boxes(kBoxes));
  const long growth = ResidentBytes(g.app().pid()) - before;
  RecordProperty("bytes_per_box", std::to_string(growth / kBoxes));
  std::cout << "resident memory " << before / 1024 << " KiB, then " << growth / 1024 << " KiB more after " << kBoxes
            << " boxes\n";
  // A box that kept its 16 x 16 button picture would grow it by 2 KB a box.
  EXPECT_LT(growth, kBoxes * 256L) << growth / kBoxes << " bytes a box";
}

}  // namespace
}  // namespace guides
