// Rotator addresses and azimuth ranges: plain arithmetic, no Hamlib.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "rotator/rotator_address.h"
#include "core/text.h"

namespace vornel {

namespace {

bool AllDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// A number of digits that fits well below int's limit.
bool SmallNumber(const std::string& s, long max, long& value) {
  if (!AllDigits(s) || s.size() > 9) return false;
  value = std::stol(s);
  return value >= 1 && value <= max;
}

std::string Quoted(const std::string& s) {
  std::string q(1, '"');
  q += s;
  q += '"';
  return q;
}

}  // namespace

Expected<RotatorAddress> ParseRotatorAddress(const std::string& input) {
  const std::string text = std::string(TrimSpace(input));
  auto fail = [](const std::string& why) { return Failure(why); };
  RotatorAddress address;
  if (text.empty()) return fail("no rotator given: HOST:PORT or MODEL:DEVICE");
  if (std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }))
    return fail("a rotator address has no control characters");
  const auto colon = text.find(':');
  const std::string head = text.substr(0, colon);
  long number = 0;
  if (AllDigits(head)) {
    if (!SmallNumber(head, 99999999, number)) return fail(Quoted(head) + " is not a Hamlib rotator model");
    address.Model = int(number);
    address.Port = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    return address;
  }
  // HOST:PORT; the port follows the last colon, so "[::1]:4533" works.
  const auto last = text.rfind(':');
  if (last == std::string::npos || last == 0)
    return fail(Quoted(text) + " is neither HOST:PORT nor MODEL:DEVICE");
  if (!SmallNumber(text.substr(last + 1), 65535, number))
    return fail(Quoted(text.substr(last + 1)) + " is not a port number (1 to 65535)");
  address.Model = kRotatorModelNetwork;
  address.Port = text;
  return address;
}

std::string RotatorAddressText(const RotatorAddress& address) {
  // rotctld's address alone when it reads back as itself (a host of digits
  // alone would read as a model).
  if (address.Model == kRotatorModelNetwork && !address.Port.empty()) {
    const Expected<RotatorAddress> bare = ParseRotatorAddress(address.Port);
    if (bare && *bare == address) return address.Port;
  }
  return std::to_string(address.Model) + (address.Port.empty() ? "" : ":" + address.Port);
}

std::string RotatorPlace(const RotatorAddress& address) {
  return address.Port.empty() ? "model " + std::to_string(address.Model) : address.Port;
}

double BearingOf(double azimuth) {
  double b = std::fmod(azimuth, 360.0);
  if (b < 0) b += 360.0;
  return b >= 360.0 ? 0.0 : b;
}

bool AzimuthInRange(double bearing, double from, double minAz, double maxAz, double& azimuth) {
  if (!std::isfinite(bearing)) return false;
  if (!std::isfinite(minAz) || !std::isfinite(maxAz) || maxAz - minAz < 1) minAz = 0, maxAz = 360;
  // No rotator turns more than a few times round; a range reported wider
  // than that is held to it.
  minAz = std::max(minAz, -720.0), maxAz = std::min(maxAz, 1080.0);
  if (maxAz - minAz < 1) minAz = 0, maxAz = 360;
  if (!std::isfinite(from)) from = minAz;
  const double b = BearingOf(bearing);
  // The turns of the bearing from the lowest one at or above minAz.
  double turn = b + 360.0 * std::ceil((minAz - b) / 360.0);
  bool found = false;
  for (int i = 0; i < 8 && turn <= maxAz + 1e-9; ++i, turn += 360.0) {
    if (!found || std::fabs(turn - from) < std::fabs(azimuth - from)) azimuth = turn;
    found = true;
  }
  return found;
}

}  // namespace vornel
