#include "geo/locator.h"

#include <cctype>
#include <cmath>

namespace vornel {

std::string LatLonToLocator(double Lat, double Lon) {
  // The tests are written so that NaN fails them too; they also keep the
  // counts below far inside a long.
  if (!(Lat >= -90 && Lat <= 90 && Lon >= -180 && Lon <= 180)) return {};
  // Counted in whole sub-squares (5' of longitude, 2.5' of latitude) from
  // 180 W and 90 S. Taking the fractions apart by repeated multiplication
  // puts a position on a square or sub-square edge a hair short of it
  // (109.75 degrees from 180 W gave sub-square U instead of V), so the
  // digits come from one truncation of the whole count; the tiny allowance
  // covers positions that are an edge but not exactly representable.
  auto units = [](double fromEdge, double perDegree) {
    return static_cast<long>(std::floor(fromEdge * perDegree + 1e-9));
  };
  long lon = units(Lon + 180, 12);  // 240 a field, 24 a square
  long lat = units(Lat + 90, 24);   // 240 a field, 24 a square
  if (lon >= 18 * 240) lon -= 18 * 240;  // 180 E is field A, as 180 W
  // The north pole lies in the last row (field R): there is no field S.
  if (lat >= 18 * 240) lat = 18 * 240 - 1;
  std::string loc(6, ' ');
  loc[0] = static_cast<char>(65 + lon / 240);
  loc[1] = static_cast<char>(65 + lat / 240);
  loc[2] = static_cast<char>(48 + lon % 240 / 24);
  loc[3] = static_cast<char>(48 + lat % 240 / 24);
  loc[4] = static_cast<char>(65 + lon % 24);
  loc[5] = static_cast<char>(65 + lat % 24);
  return loc;
}

std::optional<GeoPoint> LocatorCentre(std::string_view text) {
  static const char lo[6] = {'A', 'A', '0', '0', 'A', 'A'};
  static const char hi[6] = {'R', 'R', '9', '9', 'X', 'X'};
  int c[6];
  for (size_t i = 0; i < 6; ++i) {
    if (i >= text.size()) return std::nullopt;
    c[i] = std::toupper(static_cast<unsigned char>(text[i]));
    if (c[i] < lo[i] || c[i] > hi[i]) return std::nullopt;
  }
  GeoPoint p;
  p.lon = ((c[0] - 65) * 20 - 180 + (c[2] - 48) * 2) + (c[4] - 65) / 12.0 + 1.0 / 24;
  p.lat = ((c[1] - 65) * 10 - 90 + (c[3] - 48)) + (c[5] - 65) / 24.0 + 1.0 / 48;
  return p;
}

std::optional<GeoPoint> GridSquareCentre(std::string_view text) {
  const size_t n = text.size();
  if (n == 6) return LocatorCentre(text);
  if (n != 2 && n != 4 && n != 8) return std::nullopt;
  // Letters and digits in pairs: fields A-R, squares 0-9, sub-squares
  // A-X, extended squares 0-9; each pair divides the one before it.
  static const char lo[8] = {'A', 'A', '0', '0', 'A', 'A', '0', '0'};
  static const char hi[8] = {'R', 'R', '9', '9', 'X', 'X', '9', '9'};
  int v[8] = {};
  for (size_t i = 0; i < n; ++i) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    if (c < lo[i] || c > hi[i]) return std::nullopt;
    v[i] = c - lo[i];
  }
  double lon = v[0] * 20.0 - 180, lat = v[1] * 10.0 - 90;
  double lonStep = 20, latStep = 10;  // the size of the last pair's square
  if (n >= 4) lon += v[2] * 2.0, lat += v[3], lonStep = 2, latStep = 1;
  if (n == 8) {
    lon += v[4] / 12.0 + v[6] / 120.0, lat += v[5] / 24.0 + v[7] / 240.0;
    lonStep = 1.0 / 120, latStep = 1.0 / 240;
  }
  return GeoPoint{lat + latStep / 2, lon + lonStep / 2};
}

}  // namespace vornel
