#include "tools/render/rotator_command.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "rotator/rotator_client.h"

namespace vornel {

int TurnRotatorCommand(const std::string& address, double bearing, const std::string& path, int limitMs) {
  const Expected<RotatorAddress> where = ParseRotatorAddress(address);
  if (!where) {
    std::fprintf(stderr, "vornel-render: --rotator %s: %s\n", address.c_str(), where.message().c_str());
    return 2;
  }
  RotatorOptions options;
  options.Address = *where;
  options.TimeoutMs = std::min(3000, limitMs / 3);
  options.ConnectAtStart = false;
  RotatorClient client(options);
  RotatorState state;
  const bool done = client.WaitForDone(client.TurnTo(bearing), std::chrono::milliseconds(limitMs), &state);
  if (!done) {
    std::fprintf(stderr, "vornel-render: no answer from the rotator at %s within %d s\n",
                 RotatorPlace(*where).c_str(), limitMs / 1000);
    return 2;
  }
  if (state.Phase == RotatorPhase::Failed) {
    std::fprintf(stderr, "vornel-render: %s\n", state.Text.c_str());
    return 2;
  }
  std::printf("%s path: %ld\u00b0\nrotator at %s: %s\n", path.c_str(), std::lround(BearingOf(bearing)),
              RotatorPlace(*where).c_str(), state.Text.c_str());
  return 0;
}

}  // namespace vornel
