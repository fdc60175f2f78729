#include "geo/locator.h"

#include <cctype>
#include <cmath>

namespace vornel {

std::string LatLonToLocator(double Lat, double Lon) {
  double a = (Lat + 90) / 10;
  double b = (Lon + 180) / 20;
  if (b >= 18) b -= 18;
  std::string loc(6, ' ');
  loc[0] = static_cast<char>(65 + std::floor(b));
  loc[1] = static_cast<char>(65 + std::floor(a));
  b = (b - std::floor(b)) * 10;
  a = (a - std::floor(a)) * 10;
  loc[2] = static_cast<char>(48 + std::floor(b));
  loc[3] = static_cast<char>(48 + std::floor(a));
  b = (b - std::floor(b)) * 24;
  a = (a - std::floor(a)) * 24;
  loc[4] = static_cast<char>(65 + std::floor(b));
  loc[5] = static_cast<char>(65 + std::floor(a));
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

}  // namespace vornel
