#include "platform/qt/session_bus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "platform/qt/session_bus_reach.h"
#include "platform/qt/session_bus_socket.h"
#include "platform/qt/session_bus_stand_in.h"

namespace {

using session_bus::BusReach;
using session_bus::Clock;
using session_bus::Reached;

// How long the start waits for the session bus and the accessibility launcher
// on it to answer. A bus that takes longer to say hello is as good as stalled
// for a start; if it is only slow, accessibility comes up when it answers.
constexpr std::chrono::milliseconds kAnswerTime{1000};

// What libdbus is given where there is no bus: an address it refuses at once,
// where an empty one would start a bus through the X display.
const char kNoBus[] = "disabled:";

// The bus libdbus itself takes where no address is set: the user's bus in
// the runtime directory, if it is ours.
std::string RuntimeDirectoryBus() {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return "";
  const std::string path = std::string(runtime) + "/bus";
  struct stat s {};
  if (stat(path.c_str(), &s) != 0 || !S_ISSOCK(s.st_mode) || s.st_uid != geteuid()) return "";
  return "unix:path=" + session_bus::Escape(path);
}

}  // namespace

void PrepareSessionBus() {
  const char* set = getenv("DBUS_SESSION_BUS_ADDRESS");
  std::string address = set != nullptr ? set : "";
  if (address.empty()) {
    address = RuntimeDirectoryBus();
    setenv("DBUS_SESSION_BUS_ADDRESS", address.empty() ? kNoBus : address.c_str(), 1);
    if (address.empty()) return;
  }
  auto reach = std::make_unique<BusReach>();
  switch (reach->Open(address)) {
    case Reached::kUnknown:
    case Reached::kRefused: return;  // the toolkit fails as fast as we did, or knows the kind of bus better
    case Reached::kBusy: break;
    case Reached::kConnected:
      // A bus that rejects us or closes has answered too: the toolkit
      // hears the same at once.
      if (reach->WaitAnswered(Clock::now() + kAnswerTime) != BusReach::Status::kWaiting) return;
      break;
  }
  // A stand-in for a bus that does not answer: started after the last
  // change to the environment, the only thread besides the main one yet.
  auto stand_in = std::make_unique<session_bus::StandInBus>(std::move(reach), address);
  if (!stand_in->Listen()) return;
  setenv("DBUS_SESSION_BUS_ADDRESS", stand_in->address().c_str(), 1);
  std::thread([serving = std::move(stand_in)] { serving->Run(); }).detach();
}
