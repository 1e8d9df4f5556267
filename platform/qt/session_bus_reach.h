#pragma once
// Inside the platform only: one connection of our own to the real session
// bus, which the probe waits on and the stand-in hands the toolkit.
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/qt/session_bus_socket.h"

namespace session_bus {

// Once the bus has answered, how long it may take over the few calls that
// hand the toolkit's connection over to it.
constexpr std::chrono::milliseconds kHandOverTime{5000};

// Driven without blocking: it authenticates, says hello and asks who owns
// the accessibility launcher's name and, if someone does, asks the launcher
// one question, as the toolkit's accessibility bridge does when it comes up.
// Answered once all of that has been answered.
class BusReach {
 public:
  enum class Status { kWaiting, kAnswered, kFailed };

  ~BusReach() { Close(); }

  Reached Open(const std::string& address);

  int fd() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  std::uint32_t NextSerial() { return ++serial_; }
  // The serial of the last Call().
  std::uint32_t awaited() const { return waiting_for_; }

  // Reads what has come and moves on; call when the socket is readable.
  Status Step();

  // Waits until the bus has answered, or closed on us, for at most until
  // `deadline`; kWaiting if it has done neither by then.
  Status WaitAnswered(Clock::time_point deadline);

  // A call of our own, with a reply awaited.
  std::string Call(const std::string& destination, const std::string& path, const std::string& interface,
                   const std::string& member, const std::string& signature, const std::string& body);

  // What has been read and not yet taken: handed on with the connection.
  std::string& pending() { return in_; }

 private:
  enum class State { kAuth, kHello, kOwner, kLauncher, kDone };
  static Clock::time_point Deadline() { return Clock::now() + kHandOverTime; }
  Status Fail() {
    Close();
    return Status::kFailed;
  }
  void Close();

  int fd_ = -1;
  State state_ = State::kAuth;
  std::string in_;
  // The connection becomes the toolkit's, whose serials count up from 1:
  // ours count from the top half, which the toolkit never reaches.
  std::uint32_t serial_ = 0x80000000u;
  std::uint32_t waiting_for_ = 0;
};

}  // namespace session_bus
