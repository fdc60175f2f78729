#pragma once
// vornel-render --rotator ADDRESS --turn short|long: turns the rotator to
// the bearing of the DX target and reports once the rotator took it.
#include <string>

namespace vornel {

// Sends `bearing` (degrees) to the rotator at `address` (HOST:PORT or
// MODEL:DEVICE), `path` naming it for the message. Prints the bearing and
// the rotator's state and returns 0 once the rotator accepted it; prints
// the reason and returns 2 when it is not there, refuses or does not answer
// within `limitMs`.
int TurnRotatorCommand(const std::string& address, double bearing, const std::string& path, int limitMs = 9000);

}  // namespace vornel
