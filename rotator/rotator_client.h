#pragma once
// The antenna rotator, reached through Hamlib: any rotator model Hamlib
// knows, on a serial device or over the network (rotctld). Hamlib calls
// block until the rotator answers or their time limit runs out, so they run
// on a thread of the client's own; front ends queue commands and read the
// state, and never wait on the rotator.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rotator/rotator_address.h"

namespace vornel {

struct RotatorModel {
  int Model = 0;
  std::string Maker, Name;
};
// Every rotator model this Hamlib knows, by maker and name.
std::vector<RotatorModel> RotatorModels();

struct RotatorOptions {
  RotatorAddress Address;
  int TimeoutMs = 2000;   // for each exchange with the rotator
  int PollMs = 1000;      // position readings while it turns
  int IdlePollMs = 5000;  // readings at rest, and tries to reconnect
  // Opens the rotator and reads its heading at once, not at the first
  // command (a window shows where the antenna looks from the start).
  bool ConnectAtStart = true;
};

enum class RotatorPhase {
  Idle,     // nothing asked yet
  Turning,  // a bearing was accepted and the rotator is not there yet
  At,       // at rest
  Failed,   // not reached, refused or stopped answering; Text says which
};

struct RotatorState {
  RotatorPhase Phase = RotatorPhase::Idle;
  bool HasHeading = false;
  double Heading = 0;        // the last heading reported, as a bearing
  double Target = 0;         // the bearing asked for last
  double TargetAzimuth = 0;  // what was sent for it, in the rotator's terms
  std::string Text;          // the status line, UTF-8: "turning to 47°", "at 47°", ...
  uint64_t Done = 0;         // the last command carried out (accepted or refused)
  uint64_t Serial = 0;       // grows with every change
};

class RotatorClient {
 public:
  explicit RotatorClient(RotatorOptions options);
  // Returns at once: a thread still waiting on the rotator finishes that
  // exchange on its own and closes the rotator.
  ~RotatorClient();
  RotatorClient(const RotatorClient&) = delete;
  RotatorClient& operator=(const RotatorClient&) = delete;

  // Queue a command and return its number (compare with State().Done). A
  // command not yet begun is replaced by a newer one.
  uint64_t TurnTo(double bearing);
  uint64_t Stop();

  RotatorState State() const;
  // The state once its Serial exceeds `serial`, or when `limit` runs out.
  RotatorState WaitForChange(uint64_t serial, std::chrono::milliseconds limit) const;
  // Waits until command `ticket` is carried out: false when `limit` ran out.
  bool WaitForDone(uint64_t ticket, std::chrono::milliseconds limit, RotatorState* state = nullptr) const;

  const RotatorOptions& Options() const { return options_; }

  struct Shared;

 private:
  RotatorOptions options_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace vornel
