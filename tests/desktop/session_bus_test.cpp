// The session bus at the start: one that does not answer never holds the
// window up, and the run then goes without it and says so in one line; a bus
// that answers brings a screen reader to the window; and nothing the start
// runs or asks for outlives the guide.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <thread>

#include "accessibility_bus.h"
#include "harness/harness.h"
#include "harness/process.h"

namespace {

using Clock = std::chrono::steady_clock;
using a11y::AccessibilityLauncher;

// However the session bus stalls, the window is up this soon.
constexpr desk::Duration kWindowBound{2000};

// A process of the session stopped (SIGSTOP) for as long as this lives, or
// until Resume(): a daemon that has hung.
class Stopped {
 public:
  explicit Stopped(pid_t pid) : pid_(pid) {
    if (pid_ > 0) kill(pid_, SIGSTOP);  // never -1: that would be every process
  }
  ~Stopped() { Resume(); }
  void Resume() {
    if (pid_ > 0) kill(pid_, SIGCONT);
    pid_ = -1;
  }

 private:
  pid_t pid_;
};

// A Unix socket that takes every connection and never says a word.
class SilentBus {
 public:
  explicit SilentBus(const std::filesystem::path& path) : path_(path) {
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path_.c_str(), sizeof a.sun_path - 1);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 16) != 0)
      throw std::runtime_error("cannot listen on " + path_.string());
    taker_ = std::thread([this] {
      while (!stop_) {
        const int c = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0)
          held_.push_back(c), ++connections_;
        else
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }
  ~SilentBus() {
    stop_ = true;
    taker_.join();
    for (int c : held_) close(c);
    close(listener_);
  }
  std::string address() const { return "unix:path=" + path_.string(); }
  int connections() const { return connections_; }

 private:
  std::filesystem::path path_;
  int listener_ = -1;
  std::vector<int> held_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread taker_;
};

struct Guide {
  const char* name;
  const char* binary;
  friend void PrintTo(const Guide& g, std::ostream* os) { *os << g.name; }
};
const Guide kGuides[] = {{"rowguide", ROWGUIDE_BINARY},
                         {"colguide", COLGUIDE_BINARY},
                         {"lineguide", LINEGUIDE_BINARY},
                         {"centregrid", CENTREGRID_BINARY}};

// The ways a session bus can take a connection and then say nothing.
enum class Stall { kSilentSocket, kBusStopped, kLauncherStopped };

// The session with its bus stalled as `stall` says, for as long as it lives.
class StalledSession {
 public:
  StalledSession(Stall stall, bool screen_reader) : stall_(stall), x_(1920, 1080, true) {
    if (stall_ == Stall::kSilentSocket) silent_.emplace(x_.dir() / "silent-bus");
    if (stall_ == Stall::kLauncherStopped) launcher_.emplace(x_, screen_reader);
    stopped_.emplace(stall_ == Stall::kBusStopped        ? x_.bus_pid()
                     : stall_ == Stall::kLauncherStopped ? launcher_->pid()
                                                         : -1);
  }
  desk::XSession& x() { return x_; }
  std::map<std::string, std::string> environment() const {
    if (silent_) return {{"DBUS_SESSION_BUS_ADDRESS", silent_->address()}};
    return {};
  }
  std::string address() const { return silent_ ? silent_->address() : x_.bus_address(); }
  // The start's one line for this stall.
  std::string Said(const std::string& title) const {
    const char* silent =
        stall_ == Stall::kLauncherStopped ? "the accessibility launcher on the session bus" : "the session bus";
    return title + ": a screen reader cannot reach this run: " + silent + " \"" + address() +
           "\" did not answer within a second.\n";
  }
  int silent_connections() const { return silent_ ? silent_->connections() : -1; }
  void Resume() { stopped_->Resume(); }
  // The session's launcher: the one stopped, or one that comes up now.
  AccessibilityLauncher& Launcher(bool screen_reader) {
    if (!launcher_) launcher_.emplace(x_, screen_reader);
    return *launcher_;
  }

 private:
  Stall stall_;
  desk::XSession x_;
  std::optional<SilentBus> silent_;
  std::optional<AccessibilityLauncher> launcher_;
  std::optional<Stopped> stopped_;
};

struct StallCase {
  const char* name;
  Stall stall;
  friend void PrintTo(const StallCase& s, std::ostream* os) { *os << s.name; }
};
const StallCase kStalls[] = {{"SilentSocket", Stall::kSilentSocket},
                             {"BusStopped", Stall::kBusStopped},
                             {"LauncherStopped", Stall::kLauncherStopped}};

// Starts `app`'s guide and waits for its window, at most for the suite's
// start bound; the time that took, from `start`.
Clock::duration Shown(desk::App& app, Clock::time_point start) {
  EXPECT_NE(app.WaitForWindow(desk::kStartTimeout), 0u) << app.Describe();
  return Clock::now() - start;
}

class StalledStart : public ::testing::TestWithParam<std::tuple<Guide, StallCase>> {};

// Left to the toolkit, a silent bus held the window for good and a stopped
// launcher for 50 s.
TEST_P(StalledStart, TheWindowComesWithinTwoSecondsAndOneLineSaysNoScreenReaderCanReachTheRun) {
  const auto& [guide, stall] = GetParam();
  StalledSession session(stall.stall, true);
  const Clock::time_point start = Clock::now();
  desk::App app(session.x(), guide.binary, {}, session.environment());
  EXPECT_LT(Shown(app, start), kWindowBound);
  // Whatever the toolkit might still say once the bus answers again comes
  // within this.
  session.Resume();
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_TRUE(app.Running()) << app.Describe();
  EXPECT_EQ(app.Stderr(), session.Said(guide.name));
  // The start's own question and nothing more: the toolkit was given no bus.
  if (stall.stall == Stall::kSilentSocket) {
    EXPECT_EQ(session.silent_connections(), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(EachGuide, StalledStart,
                         ::testing::Combine(::testing::ValuesIn(kGuides), ::testing::ValuesIn(kStalls)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// The processes connected to the session's bus.
std::set<pid_t> BusPeers(desk::XSession& x) {
  const std::vector<std::string> ask = {
      "gdbus",   "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
      "--method"};
  auto call = [&](const std::vector<std::string>& method) {
    std::vector<std::string> argv = ask;
    argv.insert(argv.end(), method.begin(), method.end());
    return a11y::Output(x, argv);
  };
  const std::string names = call({"org.freedesktop.DBus.ListNames"});
  static const std::regex unique("'(:[0-9.]+)'"), pid("uint32 ([0-9]+)");
  std::set<pid_t> peers;
  for (std::sregex_iterator it(names.begin(), names.end(), unique), end; it != end; ++it) {
    const std::string said = call({"org.freedesktop.DBus.GetConnectionUnixProcessID", (*it)[1]});
    std::smatch m;
    if (std::regex_search(said, m, pid)) peers.insert(std::stoi(m[1]));
  }
  return peers;
}

struct AfterAStall {
  const char* name;
  Stall stall;
  bool screen_reader;
  friend void PrintTo(const AfterAStall& a, std::ostream* os) { *os << a.name; }
};

class OnceTheBusAnswersAgain : public ::testing::TestWithParam<AfterAStall> {};

// A run the line said no screen reader can reach stays off the bus, and so
// its accessibility bridge stays off, with the screen reader on or off.
TEST_P(OnceTheBusAnswersAgain, TheRunStaysOffTheBusAndNoScreenReaderListsIt) {
  const AfterAStall& after = GetParam();
  StalledSession session(after.stall, after.screen_reader);
  desk::App app(session.x(), ROWGUIDE_BINARY);
  ASSERT_NE(app.WaitForWindow(desk::kStartTimeout), 0u) << app.Describe();
  session.Resume();
  AccessibilityLauncher& launcher = session.Launcher(after.screen_reader);
  std::set<std::string> found;
  const bool listed = desk::WaitUntil(
      [&] {
        found = launcher.Applications();
        return found.count("rowguide") != 0;
      },
      desk::Duration(3000), desk::Duration(200));
  EXPECT_FALSE(listed) << app.Describe();
  EXPECT_EQ(BusPeers(session.x()).count(app.pid()), 0u) << "the run is on the session bus";
  EXPECT_TRUE(app.Running()) << app.Describe();
}

INSTANTIATE_TEST_SUITE_P(Stalls, OnceTheBusAnswersAgain,
                         ::testing::Values(AfterAStall{"BusStopped", Stall::kBusStopped, true},
                                           AfterAStall{"BusStoppedScreenReaderOff", Stall::kBusStopped, false},
                                           AfterAStall{"LauncherStopped", Stall::kLauncherStopped, true},
                                           AfterAStall{"LauncherStoppedScreenReaderOff", Stall::kLauncherStopped,
                                                       false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Whether the screen reader's launcher comes up on a bus that answers before
// the guide starts or after it.
struct Answering {
  const char* name;
  bool launcher_after_start;
  friend void PrintTo(const Answering& a, std::ostream* os) { *os << a.name; }
};

class OnABusThatAnswers : public ::testing::TestWithParam<Answering> {};

TEST_P(OnABusThatAnswers, AScreenReaderFindsTheWindowAndTheStartSaysNothing) {
  const Answering& answering = GetParam();
  desk::XSession x(1920, 1080, true);
  std::optional<AccessibilityLauncher> launcher;
  if (!answering.launcher_after_start) launcher.emplace(x, true);
  desk::App app(x, ROWGUIDE_BINARY);
  ASSERT_NE(app.WaitForWindow(desk::kStartTimeout), 0u) << app.Describe();
  if (answering.launcher_after_start) launcher.emplace(x, true);

  std::set<std::string> found;
  EXPECT_TRUE(desk::WaitUntil(
      [&] {
        found = launcher->Applications();
        return found.count("rowguide") != 0;
      },
      desk::kStartTimeout))
      << found.size() << " applications listed; " << app.Describe();
  EXPECT_TRUE(app.Running()) << app.Describe();
  EXPECT_EQ(app.Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Launchers, OnABusThatAnswers,
                         ::testing::Values(Answering{"LauncherRunning", false},
                                           Answering{"LauncherStartedLater", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The processes whose parent is this one, leaving out `known`, and those
// that have ended unless asked for.
std::set<pid_t> ChildrenBut(const std::set<pid_t>& known, bool ended_too = false) {
  std::set<pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream status(entry.path() / "status");
    std::string line;
    bool zombie = false;
    while (std::getline(status, line)) {
      if (line.rfind("State:", 0) == 0) zombie = line.find('Z') != std::string::npos;
      if (line.rfind("PPid:", 0) != 0) continue;
      const pid_t pid = std::stoi(name);
      if (std::stoi(line.substr(5)) == getpid() && !known.count(pid) && (ended_too || !zombie)) children.insert(pid);
      break;
    }
  }
  return children;
}

std::string CommandLine(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::replace(text.begin(), text.end(), '\0', ' ');
  return text;
}

// Which bus the guide is given, and when it is ended.
struct Ending {
  const char* name;
  bool no_address;     // else a silent bus
  bool while_probing;  // ended while the start waits for the bus, else once its window shows
  friend void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }
};

class NothingOutlivesTheGuide : public ::testing::TestWithParam<Ending> {};

TEST_P(NothingOutlivesTheGuide, NothingTheGuideStartedIsLeftRunningOnceItEnds) {
  const Ending& ending = GetParam();
  // Whatever the guide leaves running, however it detaches, comes back to
  // this process.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  desk::XSession x(1920, 1080, true);
  std::optional<SilentBus> silent;
  if (!ending.no_address) silent.emplace(x.dir() / "silent-bus");
  std::set<pid_t> before = ChildrenBut({});
  // With no bus address at all, the guide is run by env, which it replaces.
  desk::App app = ending.no_address
                      ? desk::App(x, "/usr/bin/env", {"-u", "DBUS_SESSION_BUS_ADDRESS", ROWGUIDE_BINARY})
                      : desk::App(x, ROWGUIDE_BINARY, {}, {{"DBUS_SESSION_BUS_ADDRESS", silent->address()}});
  if (ending.while_probing)
    ASSERT_TRUE(desk::WaitUntil([&] { return silent->connections() > 0; })) << app.Describe();
  else
    ASSERT_NE(app.WaitForWindow(desk::kStartTimeout), 0u) << app.Describe();
  // The guide alone is ended, not its process group, and its end is looked
  // at before the harness reaps it (which ends what is left in the group).
  kill(app.pid(), SIGTERM);
  ASSERT_TRUE(desk::WaitUntil([&] {
    std::ifstream stat("/proc/" + std::to_string(app.pid()) + "/stat");
    std::string pid, name, state;
    return !(stat >> pid >> name >> state) || state == "Z";
  })) << app.Describe();
  before.insert(app.pid());
  std::set<pid_t> left;
  // What the guide's end takes down with it is given a moment to go.
  desk::WaitUntil(
      [&] {
        left = ChildrenBut(before);
        for (pid_t pid : desk::detail::LiveGroupMembers(app.pid()))
          if (pid != app.pid()) left.insert(pid);
        return left.empty();
      },
      desk::Duration(1000));

  std::string named;
  for (pid_t pid : left) named += "\n  " + std::to_string(pid) + ": " + CommandLine(pid);
  EXPECT_TRUE(left.empty()) << "left running after the guide ended:" << named;
  for (pid_t pid : left) kill(pid, SIGKILL);
  // Those that came back to this process, the ended ones among them.
  for (pid_t pid : ChildrenBut(before, true)) waitpid(pid, nullptr, 0);
  app.WaitExit();
}

INSTANTIATE_TEST_SUITE_P(Endings, NothingOutlivesTheGuide,
                         ::testing::Values(Ending{"WithoutABusAddress", true, false},
                                           Ending{"OnASilentBus", false, false},
                                           Ending{"OnASilentBusWhileTheStartWaitsForIt", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
