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

void LocatorToLatLon(double& Lat, double& Lon, std::string& Text, bool& Invalid) {
  for (char& c : Text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static const char lo[6] = {'A', 'A', '0', '0', 'A', 'A'};
  static const char hi[6] = {'R', 'R', '9', '9', 'X', 'X'};
  for (size_t i = 0; i < 6; ++i) {
    if (i >= Text.size() || Text[i] < lo[i] || Text[i] > hi[i]) {
      Invalid = true;
      return;
    }
  }
  auto c = [&](int n) { return static_cast<int>(static_cast<unsigned char>(Text[n - 1])); };
  Lon = ((c(1) - 65) * 20 - 180 + (c(3) - 48) * 2) + (c(5) - 65) / 12.0 + 1.0 / 24;
  Lat = ((c(2) - 65) * 10 - 90 + (c(4) - 48)) + (c(6) - 65) / 24.0 + 1.0 / 48;
  Invalid = false;
}

bool LocatorCentre(std::string_view text, double& Lat, double& Lon) {
  const size_t n = text.size();
  if (n != 2 && n != 4 && n != 6 && n != 8) return false;
  // Letters and digits in pairs: fields A-R, squares 0-9, sub-squares
  // A-X, extended squares 0-9; each pair divides the one before it.
  static const char lo[8] = {'A', 'A', '0', '0', 'A', 'A', '0', '0'};
  static const char hi[8] = {'R', 'R', '9', '9', 'X', 'X', '9', '9'};
  int v[8] = {};
  for (size_t i = 0; i < n; ++i) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    if (c < lo[i] || c > hi[i]) return false;
    v[i] = c - lo[i];
  }
  if (n == 6) {
    // The same sums as LocatorToLatLon, so both give the same centre.
    Lon = (v[0] * 20 - 180 + v[2] * 2) + v[4] / 12.0 + 1.0 / 24;
    Lat = (v[1] * 10 - 90 + v[3]) + v[5] / 24.0 + 1.0 / 48;
    return true;
  }
  double lon = v[0] * 20.0 - 180, lat = v[1] * 10.0 - 90;
  double lonStep = 20, latStep = 10;  // the size of the last pair's square
  if (n >= 4) lon += v[2] * 2.0, lat += v[3], lonStep = 2, latStep = 1;
  if (n == 8) {
    lon += v[4] / 12.0 + v[6] / 120.0, lat += v[5] / 24.0 + v[7] / 240.0;
    lonStep = 1.0 / 120, latStep = 1.0 / 240;
  }
  Lon = lon + lonStep / 2;
  Lat = lat + latStep / 2;
  return true;
}

}  // namespace vornel
