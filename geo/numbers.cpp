#include "geo/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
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
  const std::string suffix = pattern.substr(end);
  if (std::isnan(value)) return "NaN" + suffix;
  if (std::isinf(value)) return (value < 0 ? "-Inf" : "Inf") + suffix;

  // Rounding works on the shortest decimal text that reads back as the same
  // double, so 1.005 rounds as the 1.005 the user sees and not as the
  // 1.00499999... that the binary value is. Text digits also hold any
  // magnitude, where a whole-number type would overflow.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
  const std::string sci(buf, res.ptr);  // "d.ddde+XX"
  const size_t e = sci.find('e');
  std::string digits = sci.substr(0, 1) + (e > 2 ? sci.substr(2, e - 2) : "");
  const int exp10 = std::atoi(sci.c_str() + e + 1);
  // value = 0.digits x 10^point
  const long point = static_cast<long>(exp10) + 1;
  std::string whole, frac;
  if (point <= 0) {
    frac = std::string(static_cast<size_t>(-point), '0') + digits;
  } else if (static_cast<size_t>(point) >= digits.size()) {
    whole = digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
  } else {
    whole = digits.substr(0, static_cast<size_t>(point));
    frac = digits.substr(static_cast<size_t>(point));
  }
  // Halves away from zero: the magnitude rounds up from a 5 on.
  bool up = false;
  if (frac.size() > static_cast<size_t>(decimals)) {
    up = frac[static_cast<size_t>(decimals)] >= '5';
    frac.resize(static_cast<size_t>(decimals));
  }
  frac.resize(static_cast<size_t>(decimals), '0');
  if (up) {
    std::string all = whole + frac;
    size_t i = all.size();
    while (i > 0 && all[i - 1] == '9') all[--i] = '0';
    if (i == 0) all.insert(all.begin(), '1');
    else ++all[i - 1];
    whole = all.substr(0, all.size() - frac.size());
    frac = all.substr(all.size() - frac.size());
  }
  const bool zero = whole.find_first_not_of('0') == std::string::npos &&
                    frac.find_first_not_of('0') == std::string::npos;
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
  if (whole.size() < static_cast<size_t>(zerosBefore))
    whole.insert(0, static_cast<size_t>(zerosBefore) - whole.size(), '0');
  while (frac.size() > static_cast<size_t>(requiredDecimals) && frac.back() == '0') frac.pop_back();

  std::string out = (value < 0 && !zero) ? "-" : "";
  out += whole;
  if (!frac.empty()) out += "." + frac;
  return out + suffix;
}

// A position that is not a number has no hemisphere.
std::string LatitudeText(double lat) {
  if (std::isnan(lat)) return FormatNumber(lat, "##0.00");
  return FormatNumber(std::fabs(lat), "##0.00") + (lat > 0 ? " N" : " S");
}

std::string LongitudeText(double lon) {
  if (std::isnan(lon)) return FormatNumber(lon, "##0.00");
  return FormatNumber(std::fabs(lon), "##0.00") + (lon > 0 ? " E" : " W");
}

}  // namespace vornel
