#pragma once
// Where the rotator is and which way it turns: addresses as users type
// them, and bearings in a rotator's own azimuth range. No Hamlib here.
#include <string>

#include "core/status.h"

namespace vornel {

// Hamlib's model numbers of the rotators every installation has.
inline constexpr int kRotatorModelDummy = 1;    // simulated, turns 6 degrees a second
inline constexpr int kRotatorModelNetwork = 2;  // rotctld at HOST:PORT

// Where the rotator is: its Hamlib model and the port Hamlib opens for it
// (a serial device, or HOST:PORT for network models).
struct RotatorAddress {
  int Model = kRotatorModelNetwork;
  std::string Port;
  bool operator==(const RotatorAddress&) const = default;
};

// "HOST:PORT" (rotctld), or "MODEL:DEVICE" (a Hamlib model number and its
// device or address; "MODEL" alone for models that need none).
Expected<RotatorAddress> ParseRotatorAddress(const std::string& text);
// The text ParseRotatorAddress reads back: "HOST:PORT" for rotctld.
std::string RotatorAddressText(const RotatorAddress& address);
// How messages name the rotator: its port, or its model when it has none.
std::string RotatorPlace(const RotatorAddress& address);

// The azimuth to send for `bearing` (degrees, any turn) to a rotator whose
// range is [minAz, maxAz] and which stands at `from` in its own terms: of the
// turns of the bearing within the range, the one nearest `from`, so that
// rotators with an overlap (-180..450) take the short way. A range narrower
// than a degree or not finite counts as 0..360, one wider than -720..1080 is
// held to that. False when no turn of the
// bearing lies in the range.
bool AzimuthInRange(double bearing, double from, double minAz, double maxAz, double& azimuth);

// An azimuth as a bearing: 0 <= result < 360.
double BearingOf(double azimuth);

}  // namespace vornel
