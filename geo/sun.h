#pragma once
// The sun's place for a moment in UTC by the low-precision solar formulas
// of the astronomical almanacs (as the NOAA solar calculator uses them):
// declination and equation of time to about 0.01 degree for 1900-2100,
// the sub-solar point, the sun's altitude anywhere, sunrise and sunset.
// Moments are seconds since 1970-01-01T00:00:00Z (leap seconds not counted).
#include <cstdint>
#include <string>
#include <string_view>

#include "core/status.h"

namespace vornel {

// The years the formulas hold for; a time outside them is refused.
inline constexpr int kSunFirstYear = 1900;
inline constexpr int kSunLastYear = 2100;

// Seconds since the epoch of a civil date and time in UTC (proleptic
// Gregorian calendar; fields are not checked).
int64_t UtcSeconds(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// A moment in ISO 8601 UTC: "2026-06-21T12:00:00Z", also without seconds
// ("2026-06-21T12:00Z"), with a fraction of a second, with "+00:00" for
// "Z", or a blank for "T". Fails, saying why in one line, when the text is
// not such a moment or its year is outside kSunFirstYear..kSunLastYear.
Expected<int64_t> ParseUtcTime(std::string_view text);
// "2026-06-21 12:00 UTC".
std::string FormatUtcMinute(int64_t utcSeconds);

struct SunPosition {
  double declinationDeg = 0;
  double equationOfTimeMin = 0;  // apparent minus mean solar time
  // Where the sun stands overhead; longitude in (-180, 180].
  double subSolarLat = 0, subSolarLon = 0;
};

// The sun at a moment (seconds may carry a fraction).
SunPosition SunAt(double utcSeconds);

// The altitude of the sun's centre above the horizon at a place, in
// degrees, without refraction: from -90 to 90.
double SunAltitudeDeg(const SunPosition& sun, double latDeg, double lonDeg);

// The sun's centre this far below the horizon is sunrise or sunset: the
// refraction at the horizon and the sun's half diameter.
inline constexpr double kSunriseAltitudeDeg = -0.833;

// Sunrise and sunset around the solar noon of a UTC date at a place.
struct SunDay {
  enum Kind { RisesAndSets, AlwaysUp, AlwaysDown } kind = RisesAndSets;
  double noon = 0;           // seconds since the epoch
  double rise = 0, set = 0;  // only for RisesAndSets
};
SunDay SunriseSunset(int year, int month, int day, double latDeg, double lonDeg);

}  // namespace vornel
