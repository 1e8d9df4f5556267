#include "platform/qt/session_bus.h"

#include <dbus/dbus.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// How long the start waits for the session bus and the accessibility launcher
// on it to answer. A bus that takes longer to say hello is as good as stalled
// for a start.
constexpr std::chrono::milliseconds kAnswerTime{1000};

// What libdbus is given where there is no bus: an address it refuses at once,
// where an empty one would start a bus through the X display.
const char kNoBus[] = "disabled:";

// The accessibility launcher's well-known name and object, and a question of
// it that every launcher answers.
const char kLauncherName[] = "org.a11y.Bus";
const char kLauncherPath[] = "/org/a11y/bus";
const char kStatusInterface[] = "org.a11y.Status";
const char kStatusProperty[] = "IsEnabled";

// What the probe tells the start as it goes, a byte each.
constexpr char kBusAnswered = 'b';
constexpr char kLauncherAnswered = 'a';

enum class Answer { kInTime, kNoneFromTheBus, kNoneFromTheLauncher };

// The bus libdbus itself takes where no address is set: the user's bus in
// the runtime directory, if it is ours.
std::string RuntimeDirectoryBus() {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return "";
  const std::string path = std::string(runtime) + "/bus";
  struct stat s{};
  if (stat(path.c_str(), &s) != 0 || !S_ISSOCK(s.st_mode) || s.st_uid != geteuid()) return "";
  char* escaped = dbus_address_escape_value(path.c_str());
  if (escaped == nullptr) return "";
  const std::string address = std::string("unix:path=") + escaped;
  dbus_free(escaped);
  return address;
}

// Whether every entry of `address` is one libdbus merely connects to. The
// others (autolaunch:, unixexec:, launchd:) start a bus or run a command,
// which the probe would do once more beside the toolkit: they are left to it,
// as is an address libdbus cannot read, which the toolkit refuses at once.
bool OnlyConnects(const std::string& address) {
  DBusError error;
  dbus_error_init(&error);
  DBusAddressEntry** entries = nullptr;
  int count = 0;
  if (!dbus_parse_address(address.c_str(), &entries, &count, &error)) {
    dbus_error_free(&error);
    return false;
  }
  bool plain = count > 0;
  for (int i = 0; i < count; ++i) {
    const char* method = dbus_address_entry_get_method(entries[i]);
    plain &=
        std::strcmp(method, "unix") == 0 || std::strcmp(method, "tcp") == 0 || std::strcmp(method, "nonce-tcp") == 0;
  }
  dbus_address_entries_free(entries);
  return plain;
}

void Tell(int report, char what) {
  const ssize_t ignored = write(report, &what, 1);
  (void)ignored;
}

// Says hello and asks after the accessibility launcher, each call waiting as
// long as it takes: the start ends this process once the bound has passed.
[[noreturn]] void Probe(const std::string& address, int report, pid_t start) {
  // Never left behind by a start that has ended while it waited.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != start) _exit(0);
  DBusError error;
  dbus_error_init(&error);
  // A bus that refuses us, or rejects us, has answered too: the toolkit hears
  // the same at once.
  DBusConnection* bus = dbus_connection_open_private(address.c_str(), &error);
  if (bus == nullptr || !dbus_bus_register(bus, &error)) _exit(0);
  Tell(report, kBusAnswered);

  DBusMessage* ask =
      dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "GetNameOwner");
  const char* name = kLauncherName;
  if (ask == nullptr || !dbus_message_append_args(ask, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)) _exit(0);
  DBusMessage* owner_reply = dbus_connection_send_with_reply_and_block(bus, ask, DBUS_TIMEOUT_INFINITE, &error);
  const char* owner = nullptr;
  if (owner_reply != nullptr &&
      dbus_message_get_args(owner_reply, &error, DBUS_TYPE_STRING, &owner, DBUS_TYPE_INVALID)) {
    // Asked by its unique name, so that the bus starts no launcher for us
    // should this one have gone meanwhile. An error answers as well as a value.
    DBusMessage* status = dbus_message_new_method_call(owner, kLauncherPath, DBUS_INTERFACE_PROPERTIES, "Get");
    const char* interface = kStatusInterface;
    const char* property = kStatusProperty;
    if (status == nullptr ||
        !dbus_message_append_args(status, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID))
      _exit(0);
    dbus_error_free(&error);
    dbus_connection_send_with_reply_and_block(bus, status, DBUS_TIMEOUT_INFINITE, &error);
  }
  Tell(report, kLauncherAnswered);
  _exit(0);
}

// Runs the probe in a process of its own, which is ended once the bound has
// passed whatever libdbus is waiting for inside it.
Answer Ask(const std::string& address) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return Answer::kInTime;  // cannot ask: left to the toolkit
  const pid_t start = getpid();
  const pid_t probe = fork();
  if (probe == 0) {
    close(report[0]);
    Probe(address, report[1], start);
  }
  close(report[1]);
  if (probe < 0) {
    close(report[0]);
    return Answer::kInTime;
  }
  bool ended = false;
  bool bus_answered = false, launcher_answered = false;
  const Clock::time_point deadline = Clock::now() + kAnswerTime;
  while (!ended) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{report[0], POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char said[4];
    const ssize_t n = read(report[0], said, sizeof said);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended = true;
      break;
    }
    for (ssize_t i = 0; i < n; ++i) {
      bus_answered |= said[i] == kBusAnswered;
      launcher_answered |= said[i] == kLauncherAnswered;
    }
  }
  close(report[0]);
  if (!ended) kill(probe, SIGKILL);
  while (waitpid(probe, nullptr, 0) < 0 && errno == EINTR) {
  }
  // A probe that ended in time, however it ended, was answered: the toolkit
  // will be too.
  if (ended || launcher_answered) return Answer::kInTime;
  return bus_answered ? Answer::kNoneFromTheLauncher : Answer::kNoneFromTheBus;
}

}  // namespace

std::optional<SilentSessionBus> PrepareSessionBus() {
  const char* set = getenv("DBUS_SESSION_BUS_ADDRESS");
  std::string address = set != nullptr ? set : "";
  if (address.empty()) {
    address = RuntimeDirectoryBus();
    setenv("DBUS_SESSION_BUS_ADDRESS", address.empty() ? kNoBus : address.c_str(), 1);
    if (address.empty()) return std::nullopt;
  }
  if (!OnlyConnects(address)) return std::nullopt;
  const Answer answer = Ask(address);
  if (answer == Answer::kInTime) return std::nullopt;
  setenv("DBUS_SESSION_BUS_ADDRESS", kNoBus, 1);
  return SilentSessionBus{address, answer == Answer::kNoneFromTheLauncher};
}
