#include "geo/numbers.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace vornel {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

double ReadRadix(const std::string& t, size_t i, int radix) {
  double v = 0;
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (IsBlank(c)) continue;
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else break;
    if (d >= radix) break;
    v = v * radix + d;
  }
  return v;
}

}  // namespace

double ParseNumber(std::string& Text) {
  for (char& c : Text) {
    if (c == ',') c = '.';
  }
  const std::string& t = Text;
  size_t i = 0;
  while (i < t.size() && IsBlank(t[i])) ++i;
  if (i + 1 < t.size() && t[i] == '&') {
    char k = t[i + 1];
    if (k == 'H' || k == 'h') return ReadRadix(t, i + 2, 16);
    if (k == 'O' || k == 'o') return ReadRadix(t, i + 2, 8);
  }
  // Collect the number's characters without the blanks inside it, then let
  // strtod read them (always with a point, whatever the locale says).
  std::string num;
  bool point = false, digits = false;
  auto skip = [&] {
    while (i < t.size() && IsBlank(t[i])) ++i;
  };
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) num += t[i++];
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (IsBlank(c)) continue;
    if (c >= '0' && c <= '9') {
      num += c;
      digits = true;
    } else if (c == '.' && !point) {
      num += c;
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return 0;
  skip();
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
    size_t j = i + 1;
    std::string exp = "e";
    while (j < t.size() && IsBlank(t[j])) ++j;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) exp += t[j++];
    bool expDigits = false;
    for (; j < t.size(); ++j) {
      if (IsBlank(t[j])) continue;
      if (t[j] < '0' || t[j] > '9') break;
      exp += t[j];
      expDigits = true;
    }
    if (expDigits) num += exp;
  }
  // strtod reads "1." and ".5" alike; a bare sign or point was ruled out above.
  return std::strtod(num.c_str(), nullptr);
}

std::string FormatNumber(double value, const std::string& pattern) {
  size_t end = 0;
  int zerosBefore = 0, decimals = 0, requiredDecimals = 0;
  bool afterPoint = false;
  for (; end < pattern.size(); ++end) {
    char c = pattern[end];
    if (c == '.' && !afterPoint) {
      afterPoint = true;
    } else if (c == '#' || c == '0') {
      if (afterPoint) {
        ++decimals;
        if (c == '0') requiredDecimals = decimals;
      } else if (c == '0') {
        ++zerosBefore;
      }
    } else {
      break;
    }
  }
  std::string suffix = pattern.substr(end);

  bool negative = value < 0;
  double scale = std::pow(10.0, decimals);
  // Halves away from zero.
  double scaled = std::round(std::fabs(value) * scale);
  if (!std::isfinite(scaled)) return suffix;
  auto units = static_cast<uint64_t>(scaled);
  uint64_t whole = units / static_cast<uint64_t>(scale);
  uint64_t frac = units % static_cast<uint64_t>(scale);

  std::string out;
  std::string w = whole == 0 ? "" : std::to_string(whole);
  while (static_cast<int>(w.size()) < zerosBefore) w = "0" + w;
  out += w;
  if (decimals > 0) {
    std::string f = std::to_string(frac);
    while (static_cast<int>(f.size()) < decimals) f = "0" + f;
    while (static_cast<int>(f.size()) > requiredDecimals && f.back() == '0') f.pop_back();
    if (!f.empty()) out += "." + f;
  }
  if (negative && units != 0) out = "-" + out;
  return out + suffix;
}

std::string LatitudeText(double lat) { return FormatNumber(std::fabs(lat), "##0.00") + (lat > 0 ? " N" : " S"); }

std::string LongitudeText(double lon) { return FormatNumber(std::fabs(lon), "##0.00") + (lon > 0 ? " E" : " W"); }

}  // namespace vornel
