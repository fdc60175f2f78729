#include "geo/sun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "geo/constants.h"

namespace vornel {

namespace {

constexpr double kSecondsPerDay = 86400;
// Julian day of the epoch 1970-01-01T00:00:00Z.
constexpr double kEpochJulianDay = 2440587.5;

double Sin(double deg) { return std::sin(deg * RadPerDeg); }
double Cos(double deg) { return std::cos(deg * RadPerDeg); }

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && LeapYear(y) ? 29 : days[m - 1];
}

// Reads exactly `n` digits at `pos`.
bool Digits(std::string_view s, size_t& pos, size_t n, int& value) {
  if (pos + n > s.size()) return false;
  value = 0;
  for (size_t i = 0; i < n; ++i) {
    const char c = s[pos + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  pos += n;
  return true;
}

bool Expect(std::string_view s, size_t& pos, char c) {
  if (pos >= s.size() || s[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

int64_t UtcSeconds(int year, int month, int day, int hour, int minute, int second) {
  return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

Expected<int64_t> ParseUtcTime(std::string_view text) {
  auto fail = [](const std::string& why) -> Expected<int64_t> { return Failure(why); };
  std::string shown(text.substr(0, 40));
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';  // the message stays one line
  const std::string form = "not a UTC time like 2026-06-21T12:00:00Z: \"" + shown + "\"";
  size_t pos = 0;
  int y, mo, d, h, mi, s = 0;
  if (!Digits(text, pos, 4, y) || !Expect(text, pos, '-') || !Digits(text, pos, 2, mo) || !Expect(text, pos, '-') ||
      !Digits(text, pos, 2, d))
    return fail(form);
  if (pos >= text.size() || (text[pos] != 'T' && text[pos] != 't' && text[pos] != ' ')) return fail(form);
  ++pos;
  if (!Digits(text, pos, 2, h) || !Expect(text, pos, ':') || !Digits(text, pos, 2, mi)) return fail(form);
  if (pos < text.size() && text[pos] == ':') {
    ++pos;
    if (!Digits(text, pos, 2, s)) return fail(form);
    // A fraction of a second is read and dropped: the map shows minutes.
    if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
      ++pos;
      const size_t start = pos;
      while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
      if (pos == start) return fail(form);
    }
  }
  const std::string_view zone = text.substr(pos);
  if (zone != "Z" && zone != "z" && zone != "+00:00" && zone != "+0000" && zone != "-00:00")
    return fail(zone.empty() ? form + " (the time needs Z for UTC)" : form);
  if (mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo)) return fail("no such date: \"" + shown + "\"");
  // 60 is a leap second.
  if (h > 23 || mi > 59 || s > 60) return fail("no such time of day: \"" + shown + "\"");
  if (y < kSunFirstYear || y > kSunLastYear)
    return fail("the year " + std::to_string(y) + " is outside " + std::to_string(kSunFirstYear) + "-" +
                std::to_string(kSunLastYear));
  return UtcSeconds(y, mo, d, h, mi, s);
}

std::string FormatUtcMinute(int64_t t) {
  const int64_t days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
  const int64_t secs = t - days * 86400;
  // Civil date from days (inverse of DaysFromCivil).
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld %02lld:%02lld UTC", static_cast<long long>(y),
                static_cast<long long>(m), static_cast<long long>(d), static_cast<long long>(secs / 3600),
                static_cast<long long>(secs / 60 % 60));
  return buf;
}

SunPosition SunAt(double utcSeconds) {
  const double jd = utcSeconds / kSecondsPerDay + kEpochJulianDay;
  const double t = (jd - 2451545.0) / 36525.0;  // Julian centuries from J2000
  const double l0 = std::fmod(280.46646 + t * (36000.76983 + t * 0.0003032), 360.0);  // mean longitude
  const double m = 357.52911 + t * (35999.05029 - 0.0001537 * t);                     // mean anomaly
  const double e = 0.016708634 - t * (0.000042037 + 0.0000001267 * t);                // orbit eccentricity
  const double c = Sin(m) * (1.914602 - t * (0.004817 + 0.000014 * t)) + Sin(2 * m) * (0.019993 - 0.000101 * t) +
                   Sin(3 * m) * 0.000289;  // equation of the centre
  const double omega = 125.04 - 1934.136 * t;
  const double lambda = l0 + c - 0.00569 - 0.00478 * Sin(omega);  // apparent longitude
  const double eps0 = 23 + (26 + (21.448 - t * (46.815 + t * (0.00059 - t * 0.001813))) / 60) / 60;
  const double eps = eps0 + 0.00256 * Cos(omega);  // corrected obliquity
  const double decl = std::asin(std::clamp(Sin(eps) * Sin(lambda), -1.0, 1.0)) * DegPerRad;
  const double y = std::pow(std::tan(eps / 2 * RadPerDeg), 2);
  const double eot = 4 * DegPerRad *
                     (y * Sin(2 * l0) - 2 * e * Sin(m) + 4 * e * y * Sin(m) * Cos(2 * l0) -
                      0.5 * y * y * Sin(4 * l0) - 1.25 * e * e * Sin(2 * m));

  SunPosition sun;
  sun.declinationDeg = decl;
  sun.equationOfTimeMin = eot;
  sun.subSolarLat = decl;
  // The sun is overhead where the true solar time is noon.
  const double dayMinutes = std::fmod(utcSeconds, kSecondsPerDay) / 60;
  double lon = std::remainder((720 - dayMinutes - eot) / 4, 360.0);
  if (lon <= -180) lon += 360;
  sun.subSolarLon = lon;
  return sun;
}

double SunAltitudeDeg(const SunPosition& sun, double latDeg, double lonDeg) {
  const double s = Sin(latDeg) * Sin(sun.declinationDeg) +
                   Cos(latDeg) * Cos(sun.declinationDeg) * Cos(lonDeg - sun.subSolarLon);
  return std::asin(std::clamp(s, -1.0, 1.0)) * DegPerRad;
}

SunDay SunriseSunset(int year, int month, int day, double latDeg, double lonDeg) {
  const double midnight = static_cast<double>(UtcSeconds(year, month, day));
  // Hour angle of the event for the sun at `t`, in degrees; NaN-free.
  auto hourAngle = [&](double t, SunDay::Kind& kind) {
    const SunPosition sun = SunAt(t);
    const double cosH = (Sin(kSunriseAltitudeDeg) - Sin(latDeg) * Sin(sun.declinationDeg)) /
                        (Cos(latDeg) * Cos(sun.declinationDeg));
    kind = cosH < -1 ? SunDay::AlwaysUp : cosH > 1 ? SunDay::AlwaysDown : SunDay::RisesAndSets;
    return std::acos(std::clamp(cosH, -1.0, 1.0)) * DegPerRad;
  };
  auto noonAt = [&](double t) { return midnight + (720 - 4 * lonDeg - SunAt(t).equationOfTimeMin) * 60; };

  SunDay out;
  out.noon = noonAt(noonAt(midnight + 43200));
  SunDay::Kind kind;
  hourAngle(out.noon, kind);
  out.kind = kind;
  if (kind != SunDay::RisesAndSets) return out;
  // Each event with the sun of its own moment: two refinements settle it
  // to well under a second.
  double rise = out.noon, set = out.noon;
  for (int i = 0; i < 3; ++i) {
    SunDay::Kind k;
    rise = noonAt(rise) - hourAngle(rise, k) * 4 * 60;
    set = noonAt(set) + hourAngle(set, k) * 4 * 60;
  }
  out.rise = rise;
  out.set = set;
  return out;
}

}  // namespace vornel
