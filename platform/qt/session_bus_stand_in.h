#pragma once
// Inside the platform only: the stand-in for a session bus that does not
// answer, run on a thread of its own.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/session_bus_reach.h"
#include "platform/qt/session_bus_wire.h"

namespace session_bus {

// The name the stand-in gives the toolkit's connection.
inline constexpr char kStandInUniqueName[] = ":1.0";

// Serves the toolkit's one connection to the session bus while the real bus
// does not answer: it says hello, keeps the toolkit's match rules, and tells
// it that nobody owns any name yet. Once the real bus has answered, it gives
// the bus the toolkit's match rules, tells the toolkit who owns the
// accessibility launcher's name by now (its bridge then comes up as it would
// have at the start), and from then on passes the bytes through unchanged.
class StandInBus {
 public:
  StandInBus(std::unique_ptr<BusReach> reach, std::string bus_address);
  ~StandInBus();

  // A listening socket in the abstract namespace; false if none can be had.
  bool Listen();
  const std::string& address() const { return address_; }

  void Run();

 private:
  // Takes the toolkit's connection: ours only, from this very program.
  void Accept();
  bool ServeToolkit();
  bool Authenticate();
  std::optional<Message> Answer(const Message& call);
  // A return to the toolkit's `call`, from `sender`.
  Message ReplyTo(const Message& call, const std::string& sender);

  bool HandOver();
  // The bus's word that `owner` now owns the launcher's name.
  std::string LauncherRegistered(const std::string& owner);
  // Passes the bytes through both ways until either side closes.
  void Relay();

  std::unique_ptr<BusReach> reach_;
  std::string bus_address_;
  std::string address_;
  int listener_ = -1;
  int toolkit_ = -1;
  std::string toolkit_in_;
  bool skipped_nul_ = false;
  bool awaiting_data_ = false;
  bool authenticated_ = false;
  bool said_hello_ = false;
  unsigned char guid_[16] = {};
  std::uint32_t serial_ = 0;
  std::vector<std::string> rules_;
};

}  // namespace session_bus
