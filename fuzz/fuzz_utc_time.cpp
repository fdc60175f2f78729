// UTC times as the command line gives them: any bytes. A time that parses
// lies in the sun's years and reads back, to the minute, as itself.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_util.h"
#include "geo/sun.h"

using namespace vornel;
using vornel::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Expected<int64_t> t = ParseUtcTime(text);
  if (!t) {
    Check(!t.message().empty() && t.message().find('\n') == std::string::npos, "a refused time without a one-line reason");
    return 0;
  }
  Check(*t >= UtcSeconds(kSunFirstYear, 1, 1) && *t <= UtcSeconds(kSunLastYear + 1, 1, 1), "a time outside the years");
  std::string shown = FormatUtcMinute(*t);  // "2026-06-21 12:00 UTC"
  shown = shown.substr(0, 16) + "Z";
  const Expected<int64_t> again = ParseUtcTime(shown);
  Check(again && *again == *t - ((*t % 60) + 60) % 60, "a time does not read back to its minute");
  const SunPosition sun = SunAt(static_cast<double>(*t));
  Check(sun.declinationDeg > -23.5 && sun.declinationDeg < 23.5, "the declination is out of range");
  Check(sun.subSolarLon > -180 && sun.subSolarLon <= 180, "the sub-solar longitude is out of range");
  return 0;
}
