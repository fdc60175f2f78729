// The rotator settings file and the rotator addresses in it: any text is
// read or refused with a reason, and what is read is written back the same.
#include <cmath>
#include <string>
#include <string_view>

#include "fuzz/fuzz_util.h"
#include "rotator/rotator_address.h"
#include "rotator/rotator_settings.h"

using namespace vornel;
using vornel::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Expected<RotatorSettings> settings = ParseRotatorSettings(text);
  if (settings) {
    const Expected<RotatorSettings> again = ParseRotatorSettings(RotatorSettingsText(*settings));
    Check(again && *again == *settings, "settings do not read back as written");
  } else {
    Check(!settings.message().empty(), "a refused file without a reason");
  }

  const Expected<RotatorAddress> address = ParseRotatorAddress(std::string(text));
  if (address) {
    const Expected<RotatorAddress> again = ParseRotatorAddress(RotatorAddressText(*address));
    Check(again && *again == *address, "an address does not read back as written");
  }

  // Bearings and ranges from the bytes: an azimuth in range, of the same bearing.
  if (size >= 4 * sizeof(double)) {
    double v[4];
    __builtin_memcpy(v, data, sizeof v);
    double azimuth = 0;
    if (AzimuthInRange(v[0], v[1], v[2], v[3], azimuth)) {
      Check(std::isfinite(azimuth), "an azimuth that is not a number");
      Check(std::fabs(BearingOf(azimuth) - BearingOf(v[0])) < 1e-6 ||
                std::fabs(std::fabs(BearingOf(azimuth) - BearingOf(v[0])) - 360) < 1e-6,
            "an azimuth of another bearing");
    }
  }
  return 0;
}
