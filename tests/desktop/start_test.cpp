// Start-up on an unlucky desktop: the environment and the X display.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "harness/harness.h"

namespace {

// The environment for a program under test with `extra` on top; a sanitizer
// runtime accepts a library loaded before it.
std::map<std::string, std::string> WithProbe(std::map<std::string, std::string> extra) {
  extra["LD_PRELOAD"] = ENV_WRITE_PROBE;
  const char* asan = std::getenv("ASAN_OPTIONS");
  extra["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
  return extra;
}

TEST(RowGuideStart, ChangesTheEnvironmentOnlyWhileItRunsOneThreadAndStillEndsTheLaunchFeedback) {
  desk::XSession x(1920, 1080, true);
  XSelectInput(x.dpy(), x.root(), PropertyChangeMask);  // start-up notifications come this way
  desk::App app(x, ROWGUIDE_BINARY, {}, WithProbe({{"DESKTOP_STARTUP_ID", "guides-test-42 \"x\"_TIME0"}}));
  ASSERT_NE(app.WaitForWindow(), 0u) << app.Describe();

  // The launcher's feedback ends once the window shows.
  const Atom begin = x.atom("_NET_STARTUP_INFO_BEGIN"), more = x.atom("_NET_STARTUP_INFO");
  std::string message;
  EXPECT_TRUE(desk::WaitUntil([&] {
    XSync(x.dpy(), False);
    XEvent e;
    while (XCheckTypedWindowEvent(x.dpy(), x.root(), ClientMessage, &e)) {
      if (e.xclient.message_type == begin) message.clear();
      if (e.xclient.message_type == begin || e.xclient.message_type == more)
        message.append(e.xclient.data.b, sizeof e.xclient.data.b);
    }
    return message.find('\0') != std::string::npos;
  })) << message;
  EXPECT_EQ(message.substr(0, message.find('\0')), R"(remove: ID="guides-test-42 \"x\"_TIME0")");

  app.Signal(SIGTERM);
  app.WaitExit();
  const std::string said = app.Stderr();
  ASSERT_NE(said.find("env-write-probe: loaded\n"), std::string::npos) << "the probe ran: " << said;
  EXPECT_EQ(said.find("threads running"), std::string::npos) << said;
}

// The start-up notification's end as it reaches `root`: the message, once
// its closing NUL has come, or "" if none comes in time.
std::string EndOfLaunchFeedback(desk::XSession& x, Window root, desk::Duration timeout) {
  const Atom begin = x.atom("_NET_STARTUP_INFO_BEGIN"), more = x.atom("_NET_STARTUP_INFO");
  std::string message;
  desk::WaitUntil(
      [&] {
        XSync(x.dpy(), False);
        XEvent e;
        while (XCheckTypedWindowEvent(x.dpy(), root, ClientMessage, &e)) {
          if (e.xclient.message_type == begin) message.clear();
          if (e.xclient.message_type == begin || e.xclient.message_type == more)
            message.append(e.xclient.data.b, sizeof e.xclient.data.b);
        }
        return message.find('\0') != std::string::npos;
      },
      timeout);
  return message.find('\0') != std::string::npos ? message.substr(0, message.find('\0')) : "";
}

// The program's viewable top-level window on the screen of `root`.
Window WindowOfPidUnder(desk::XSession& x, Window root, pid_t pid) {
  Window root_back = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  Window found = 0;
  if (XQueryTree(x.dpy(), root, &root_back, &parent, &children, &n) == 0) return 0;
  for (unsigned int i = 0; i < n && found == 0; ++i) {
    const auto owner = desk::GetProperty(x, children[i], "_NET_WM_PID");
    if (owner && !owner->values.empty() && static_cast<pid_t>(owner->values[0]) == pid &&
        desk::WindowViewable(x, children[i]))
      found = children[i];
  }
  if (children != nullptr) XFree(children);
  return found;
}

struct SecondScreenCompositor {
  const char* name;
  int owned_selection;  // the screen whose _NET_WM_CM_S<n> a compositor holds
  int depth;            // the guide's window's depth on screen 1
};
void PrintTo(const SecondScreenCompositor& c, std::ostream* os) { *os << "_NET_WM_CM_S" << c.owned_selection; }

class StartedOnTheSecondScreen : public ::testing::TestWithParam<SecondScreenCompositor> {};

// On ":N.1" everything the start does with the screen is screen 1's: its
// window, the launch feedback's end on its root, and its compositor.
TEST_P(StartedOnTheSecondScreen, ShowsThereEndsTheLaunchFeedbackThereAndAsksItsCompositor) {
  desk::XSession x(1920, 1080, desk::WindowManager::kNone, desk::ScreenOptions{24, {"-screen", "1", "1280x800x24"}});
  const Window first = RootWindow(x.dpy(), 0), second = RootWindow(x.dpy(), 1);
  ASSERT_NE(first, second);
  XSelectInput(x.dpy(), first, PropertyChangeMask);
  XSelectInput(x.dpy(), second, PropertyChangeMask);
  const int owned = GetParam().owned_selection;
  const Window compositor = XCreateSimpleWindow(x.dpy(), RootWindow(x.dpy(), owned), 0, 0, 1, 1, 0, 0, 0);
  const Atom selection = x.atom("_NET_WM_CM_S" + std::to_string(owned));
  XSetSelectionOwner(x.dpy(), selection, compositor, CurrentTime);
  ASSERT_EQ(XGetSelectionOwner(x.dpy(), selection), compositor);

  desk::App app(x, ROWGUIDE_BINARY, {},
                {{"DISPLAY", x.display_name() + ".1"}, {"DESKTOP_STARTUP_ID", "guides-second-screen_TIME0"}});
  Window w = 0;
  ASSERT_TRUE(desk::WaitUntil([&] { return (w = WindowOfPidUnder(x, second, app.pid())) != 0 || !app.Running(); }))
      << app.Describe();
  ASSERT_NE(w, 0u) << app.Describe();
  EXPECT_EQ(WindowOfPidUnder(x, first, app.pid()), 0u);
  XWindowAttributes a{};
  ASSERT_NE(XGetWindowAttributes(x.dpy(), w, &a), 0);
  EXPECT_EQ((desk::Rect{a.x, a.y, a.width, a.height}), (desk::Rect{384, 293, 512, 214}));
  EXPECT_EQ(a.depth, GetParam().depth);

  EXPECT_EQ(EndOfLaunchFeedback(x, second, desk::kDefaultTimeout), "remove: ID=guides-second-screen_TIME0");
  EXPECT_EQ(EndOfLaunchFeedback(x, first, desk::Duration(200)), "");
  EXPECT_TRUE(app.Running()) << app.Describe();
}

INSTANTIATE_TEST_SUITE_P(EachCompositor, StartedOnTheSecondScreen,
                         ::testing::Values(SecondScreenCompositor{"OnTheFirstScreenOnly", 0, 24},
                                           SecondScreenCompositor{"OnTheSecondScreen", 1, 32}),
                         [](const auto& info) { return std::string(info.param.name); });

// A display number of its own, claimed with a lock file as X servers claim
// theirs, so that no server started meanwhile takes it; nothing listens there
// unless its holder does.
class ClaimedDisplayNumber {
  // A lock file whose process has ended, as X servers judge it.
  static bool LeftByADeadProcess(const std::string& lock) {
    std::ifstream in(lock);
    long pid = 0;
    return (in >> pid) && pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
  }

 public:
  ClaimedDisplayNumber() {
    for (int n = 600; n < 700 && lock_.empty(); ++n) {
      const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
      int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
      if (fd < 0 && LeftByADeadProcess(lock) && unlink(lock.c_str()) == 0)
        fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
      if (fd < 0) continue;
      char pid[16];
      std::snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(getpid()));
      const ssize_t ignored = write(fd, pid, 11);
      (void)ignored;
      close(fd);
      lock_ = lock;
      number_ = n;
    }
    if (lock_.empty()) throw std::runtime_error("no free display number");
  }
  ~ClaimedDisplayNumber() { unlink(lock_.c_str()); }
  ClaimedDisplayNumber(const ClaimedDisplayNumber&) = delete;
  ClaimedDisplayNumber& operator=(const ClaimedDisplayNumber&) = delete;

  int number() const { return number_; }
  std::string display() const { return ":" + std::to_string(number_); }

 private:
  std::string lock_;
  int number_ = 0;
};

// Launchers' locales without a UTF-8 character type, and one the system
// lacks. An empty variable is an unset one to the C library and the toolkit.
struct LocaleCase {
  const char* name;
  std::map<std::string, std::string> environment;
};
void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.name; }

const std::map<std::string, std::string> kNoLocale = {{"LANG", ""}, {"LC_ALL", ""}, {"LC_CTYPE", ""}};

std::map<std::string, std::string> Locale(std::map<std::string, std::string> named) {
  named.insert(kNoLocale.begin(), kNoLocale.end());  // what is named wins
  return named;
}

class StartedInALocale : public ::testing::TestWithParam<LocaleCase> {};

// Whatever the locale, the start says nothing, and the X server's end is one
// line: no word of the toolkit's about the locale comes before it.
TEST_P(StartedInALocale, SaysNothingAndThenOneLineWhenTheXServerGoesAway) {
  desk::XSession x(1920, 1080, false);
  desk::App app(x, ROWGUIDE_BINARY, {}, GetParam().environment);
  ASSERT_NE(app.WaitForWindow(), 0u) << app.Describe();
  x.EndServer();
  const desk::ExitStatus status = app.WaitExit(desk::Duration(8000));
  EXPECT_TRUE(status.exited(1)) << status << "\n" << app.Stderr();
  const std::string said = app.Stderr();
  EXPECT_TRUE(said.starts_with("rowguide: the X display \"" + x.display_name() + "\" went away.\n")) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line:\n" << said;
}

// Where nothing answers at the display, and where the server there refuses
// the program (it has no cookie): libxcb writes the server's refusal to
// standard error itself, and the one line must still be the program's.
TEST_P(StartedInALocale, SaysInOneLineThatTheDisplayCannotBeReached) {
  desk::XSession x(1920, 1080, false);
  const ClaimedDisplayNumber nothing_there;
  const struct {
    std::string display, xauthority;
  } cases[] = {
      {nothing_there.display(), x.xauthority()},
      {x.display_name(), "/dev/null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("DISPLAY=" + c.display + " XAUTHORITY=" + c.xauthority);
    std::map<std::string, std::string> environment = GetParam().environment;
    environment["DISPLAY"] = c.display;
    environment["XAUTHORITY"] = c.xauthority;
    desk::App app(x, ROWGUIDE_BINARY, {}, environment);
    const desk::ExitStatus status = app.WaitExit(desk::Duration(8000));
    EXPECT_TRUE(status.exited(1)) << status << "\n" << app.Stderr();
    const std::string said = app.Stderr();
    EXPECT_TRUE(said.starts_with("rowguide: cannot open the X display \"" + c.display + "\"")) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line:\n" << said;
  }
}

INSTANTIATE_TEST_SUITE_P(
    EachLocale, StartedInALocale,
    ::testing::Values(LocaleCase{"NoneSet", kNoLocale}, LocaleCase{"LangC", Locale({{"LANG", "C"}})},
                      LocaleCase{"LangPosix", Locale({{"LANG", "POSIX"}})},
                      LocaleCase{"NotInstalled", Locale({{"LANG", "xx_YY.UTF-8"}})},
                      LocaleCase{"LcAllC", Locale({{"LC_ALL", "C"}, {"LANG", "C.UTF-8"}})},
                      LocaleCase{"CharacterTypeC", Locale({{"LANG", "C.UTF-8"}, {"LC_CTYPE", "C"}})},
                      LocaleCase{"Utf8", Locale({{"LANG", "C.UTF-8"}})}),
    [](const auto& info) { return std::string(info.param.name); });

// A display that lets the first connection through to the real server and
// is gone for every later one, as when the X server goes away just after a
// program has started.
class OneConnectionDisplay {
 public:
  // With `server_bytes`, the server goes away once it has sent that many
  // bytes to the program.
  explicit OneConnectionDisplay(desk::XSession& x, std::size_t server_bytes = SIZE_MAX) : server_bytes_(server_bytes) {
    path_ = "/tmp/.X11-unix/X" + std::to_string(number_.number());
    unlink(path_.c_str());
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path_.c_str(), sizeof a.sun_path - 1);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 4) != 0)
      throw std::runtime_error("cannot listen on " + path_);
    const std::string server = "/tmp/.X11-unix/X" + x.display_name().substr(1);
    // The same cookie, for this display's number.
    std::ifstream in(x.xauthority(), std::ios::binary);
    std::stringstream entry;
    entry << in.rdbuf();
    std::string auth = entry.str();
    const std::size_t number_at = 4 + static_cast<unsigned char>(auth[3]);
    const std::size_t number_length = static_cast<unsigned char>(auth[number_at + 1]);
    const std::string number = std::to_string(number_.number());
    auth = auth.substr(0, number_at) + std::string(1, '\0') + static_cast<char>(number.size()) + number +
           auth.substr(number_at + 2 + number_length);
    xauthority_ = (x.dir() / "one-connection.Xauthority").string();
    std::ofstream(xauthority_, std::ios::binary) << auth;
    relay_ = std::thread([this, server] { Relay(server); });
  }
  ~OneConnectionDisplay() {
    stop_ = true;
    relay_.join();
    close(listener_);
    unlink(path_.c_str());
  }
  std::string display() const { return number_.display(); }
  const std::string& xauthority() const { return xauthority_; }
  int connections() const { return connections_; }
  // What the server has sent the program so far.
  std::size_t server_bytes_sent() const { return server_sent_; }

 private:
  void Relay(const std::string& server) {
    int client = -1;
    while (!stop_ && client < 0) {
      pollfd p{listener_, POLLIN, 0};
      if (poll(&p, 1, 20) == 1) client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    }
    if (client < 0) return;
    ++connections_;
    // Gone for everyone else: a later connection is refused, or accepted and
    // closed at once.
    std::thread refuse([this] {
      while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        if (poll(&p, 1, 20) == 1) {
          const int late = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
          if (late >= 0) ++connections_, close(late);
        }
      }
    });
    const int upstream = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, server.c_str(), sizeof a.sun_path - 1);
    if (connect(upstream, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      char buffer[65536];
      std::size_t sent = 0;
      while (!stop_) {
        pollfd p[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
        if (poll(p, 2, 20) <= 0) continue;
        bool open = true;
        for (int i = 0; i < 2 && open; ++i) {
          if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
          const std::size_t room = i == 0 ? sizeof buffer : std::min(sizeof buffer, server_bytes_ - sent);
          const ssize_t n = room > 0 ? read(p[i].fd, buffer, room) : 0;
          open = n > 0 && write(i == 0 ? upstream : client, buffer, static_cast<std::size_t>(n)) == n;
          if (i == 1 && n > 0) sent += static_cast<std::size_t>(n);
          server_sent_ = sent;
          open &= sent < server_bytes_;
        }
        if (!open) break;
      }
    }
    close(upstream);
    close(client);
    refuse.join();
  }

  std::size_t server_bytes_;
  ClaimedDisplayNumber number_;
  std::string path_, xauthority_;
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::atomic<std::size_t> server_sent_{0};
  std::thread relay_;
};

TEST(RowGuideStart, NeedsOnlyOneConnectionToTheDisplaySoItCannotLoseTheDisplayBetweenACheckAndTheToolkit) {
  desk::XSession x(1920, 1080, true);
  OneConnectionDisplay display(x);
  desk::App app(x, ROWGUIDE_BINARY, {}, {{"DISPLAY", display.display()}, {"XAUTHORITY", display.xauthority()}});
  const Window w = app.WaitForWindow();
  ASSERT_NE(w, 0u) << app.Describe();
  EXPECT_EQ(display.connections(), 1);
  EXPECT_EQ(desk::RootGeometry(x, w), (desk::Rect{704, 433, 512, 214}));
}

// What the X server sends the program over its whole start on `x`: up to
// its window shown and painted, once the connection has been quiet a while.
// It differs from one toolkit release to another (about 40 KB on Qt 6.4, 31 KB
// on Qt 6.8), so the cuts below are measured from it.
// What the whole start took, or 0 with `why` told.
std::size_t BytesOfAWholeStart(desk::XSession& x, std::string& why) {
  OneConnectionDisplay display(x);
  desk::App app(x, ROWGUIDE_BINARY, {}, {{"DISPLAY", display.display()}, {"XAUTHORITY", display.xauthority()}});
  if (app.WaitForWindow() == 0) {
    why = "no window: " + app.Describe() + "; connections: " + std::to_string(display.connections());
    return 0;
  }
  std::size_t seen = display.server_bytes_sent();
  for (int quiet = 0; quiet < 5;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::size_t now = display.server_bytes_sent();
    quiet = now == seen ? quiet + 1 : 0;
    seen = now;
  }
  return seen;
}

// The X server gone at points all through the start: once it has sent the
// program this many thousandths of what the whole start takes. The last few
// points (the window shown and first painted) are where the toolkit's Xlib
// and its own connection both used to speak. Between about a fifth and a
// third the toolkit sets up its connection, where Qt itself (6.4 and 6.8)
// crashes on a reply it never got, so no point lies between 0.2 and 0.4.
class XServerGoneDuringTheStart : public ::testing::TestWithParam<int> {};

TEST_P(XServerGoneDuringTheStart, EndsTheProgramWithOneLineAndAnErrorStatus) {
  desk::XSession x(1920, 1080, false);
  std::string why;
  const std::size_t whole = BytesOfAWholeStart(x, why);
  ASSERT_GT(whole, 10000u) << "the whole start, uncut, took " << whole << " bytes " << why;
  const std::size_t cut = whole * static_cast<std::size_t>(GetParam()) / 1000;
  RecordProperty("bytes", std::to_string(cut) + " of " + std::to_string(whole));
  OneConnectionDisplay display(x, cut);
  desk::App app(x, ROWGUIDE_BINARY, {}, {{"DISPLAY", display.display()}, {"XAUTHORITY", display.xauthority()}});
  const desk::ExitStatus status = app.WaitExit(desk::Duration(8000));
  EXPECT_TRUE(status.exited(1)) << status << " cut at " << cut << " of " << whole << " bytes\n" << app.Stderr();
  std::istringstream err(app.Stderr());
  std::vector<std::string> lines;
  for (std::string line; std::getline(err, line);)
    if (!line.empty()) lines.push_back(line);
  ASSERT_EQ(lines.size(), 1u) << "cut at " << cut << " of " << whole << " bytes\n" << app.Stderr();
  EXPECT_TRUE(lines[0].starts_with("rowguide: ")) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(AtEachPoint, XServerGoneDuringTheStart,
                         ::testing::Values(0, 50, 125, 190, 400, 500, 625, 750, 850, 900, 950, 990),
                         [](const auto& info) { return std::to_string(info.param) + "Thousandths"; });

}  // namespace
