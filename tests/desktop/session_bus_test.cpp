// The session bus at the start: one that does not answer never holds the
// window up, accessibility comes up once it answers, and without a bus
// nothing is started that outlives the guide.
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
#include <set>
#include <thread>

#include "accessibility_bus.h"
#include "harness/harness.h"
#include "harness/process.h"

namespace {

using Clock = std::chrono::steady_clock;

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

using a11y::AccessibilityLauncher;

struct Guide {
  const char* name;
  const char* binary;
  friend void PrintTo(const Guide& g, std::ostream* os) { *os << g.name; }
};
const Guide kGuides[] = {{"rowguide", ROWGUIDE_BINARY},
                         {"colguide", COLGUIDE_BINARY},
                         {"lineguide", LINEGUIDE_BINARY},
                         {"centregrid", CENTREGRID_BINARY}};

// Starts `guide` and waits for its window; the time that took. The window
// must come within the suite's start bound, where a bus left to the toolkit
// held it for 50 s (a stopped launcher) or for good (a silent bus).
Clock::duration StartAndShow(desk::App& app) {
  const Clock::time_point start = Clock::now();
  EXPECT_NE(app.WaitForWindow(desk::kStartTimeout), 0u) << app.Describe();
  return Clock::now() - start;
}

class SilentSessionBus : public ::testing::TestWithParam<Guide> {};

TEST_P(SilentSessionBus, TheWindowShowsAtOnceOnABusThatTakesTheConnectionAndNeverAnswers) {
  desk::XSession x(1920, 1080, true);
  SilentBus bus(x.dir() / "silent-bus");
  desk::App app(x, GetParam().binary, {}, {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
  StartAndShow(app);
  EXPECT_GE(bus.connections(), 1) << "the guide never tried the bus";
  EXPECT_TRUE(app.Running()) << app.Describe();
}

TEST_P(SilentSessionBus, TheWindowShowsAtOnceWhileTheSessionBusIsStopped) {
  desk::XSession x(1920, 1080, true);
  Stopped bus(x.bus_pid());
  desk::App app(x, GetParam().binary);
  StartAndShow(app);
  EXPECT_TRUE(app.Running()) << app.Describe();
}

INSTANTIATE_TEST_SUITE_P(EachGuide, SilentSessionBus, ::testing::ValuesIn(kGuides),
                         [](const auto& info) { return std::string(info.param.name); });

// What is stopped while the guide starts, and whether the screen reader is on.
struct Stall {
  const char* name;
  bool stop_bus;
  bool stop_launcher;
  bool launcher_after_start;  // the launcher first comes up once the bus answers again
  bool screen_reader;
  friend void PrintTo(const Stall& s, std::ostream* os) { *os << s.name; }
};

class AccessibilityAfterAStall : public ::testing::TestWithParam<Stall> {};

// A screen reader finds the window once the bus and its launcher answer; with
// the screen reader off the bridge stays off, as on any start.
TEST_P(AccessibilityAfterAStall, AScreenReaderFindsTheWindowOnceTheBusAnswers) {
  const Stall& stall = GetParam();
  desk::XSession x(1920, 1080, true);
  std::optional<AccessibilityLauncher> launcher;
  if (!stall.launcher_after_start) launcher.emplace(x, stall.screen_reader);
  std::optional<Stopped> stopped;
  if (stall.stop_bus) stopped.emplace(x.bus_pid());
  if (stall.stop_launcher) stopped.emplace(launcher->pid());

  desk::App app(x, ROWGUIDE_BINARY);
  StartAndShow(app);
  if (stopped) {
    // Long enough for anything the toolkit still waited for to be waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    stopped->Resume();
  }
  if (stall.launcher_after_start) launcher.emplace(x, stall.screen_reader);

  std::set<std::string> found;
  const bool listed = desk::WaitUntil(
      [&] {
        found = launcher->Applications();
        return found.count("rowguide") != 0;
      },
      stall.screen_reader ? desk::kStartTimeout : desk::Duration(3000));
  EXPECT_EQ(listed, stall.screen_reader) << found.size() << " applications listed; " << app.Describe();
  EXPECT_TRUE(app.Running()) << app.Describe();
}

INSTANTIATE_TEST_SUITE_P(Stalls, AccessibilityAfterAStall,
                         ::testing::Values(Stall{"NoStall", false, false, false, true},
                                           Stall{"BusStopped", true, false, false, true},
                                           Stall{"BusStoppedScreenReaderOff", true, false, false, false},
                                           Stall{"LauncherStopped", false, true, false, true},
                                           Stall{"BusStoppedLauncherStartedLater", true, false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The processes whose parent is this one, leaving out `known`.
std::set<pid_t> ChildrenBut(const std::set<pid_t>& known) {
  std::set<pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream status(entry.path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("PPid:", 0) != 0) continue;
      const pid_t pid = std::stoi(name);
      if (std::stoi(line.substr(5)) == getpid() && !known.count(pid)) children.insert(pid);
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

TEST(SessionBusStart, WithoutABusAddressNothingTheGuideStartedOutlivesIt) {
  // Whatever the guide leaves running, however it detaches, comes back to
  // this process.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  desk::XSession x(1920, 1080, true);
  std::set<pid_t> before = ChildrenBut({});
  // The environment with no bus address at all (the guide is run by env,
  // which it replaces).
  desk::App app(x, "/usr/bin/env", {"-u", "DBUS_SESSION_BUS_ADDRESS", ROWGUIDE_BINARY});
  StartAndShow(app);
  // The guide alone is ended, not its process group, and its end is looked
  // at before the harness reaps it (which ends what is left in the group).
  kill(app.pid(), SIGTERM);
  ASSERT_TRUE(desk::WaitUntil([&] {
    std::ifstream stat("/proc/" + std::to_string(app.pid()) + "/stat");
    std::string pid, name, state;
    return !(stat >> pid >> name >> state) || state == "Z";
  })) << app.Describe();
  before.insert(app.pid());
  std::set<pid_t> left = ChildrenBut(before);
  for (pid_t pid : desk::detail::LiveGroupMembers(app.pid()))
    if (pid != app.pid()) left.insert(pid);

  std::string named;
  for (pid_t pid : left) named += "\n  " + std::to_string(pid) + ": " + CommandLine(pid);
  EXPECT_TRUE(left.empty()) << "left running after the guide ended:" << named;
  for (pid_t pid : left) kill(pid, SIGKILL);
  for (pid_t pid : left) waitpid(pid, nullptr, 0);  // those that came back to this process
  app.WaitExit();
}

}  // namespace
