// Number texts: ParseNumber on any text, FormatNumber on any double (the
// parsed one and raw bit patterns) with the program's patterns and with
// patterns from the input. A formatted finite value reads back within half
// a unit of its last place.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_util.h"
#include "geo/numbers.h"

using namespace vornel;
using vornel::fuzz::Check;

namespace {

struct Pattern {
  const char* text;
  int decimals;
};
const Pattern kPatterns[] = {{"##0", 0}, {"#####", 0}, {"##0.00", 2}, {"##0.0000", 4}, {"####.##", 2}};

void CheckFormats(double v) {
  for (const Pattern& p : kPatterns) {
    const std::string out = FormatNumber(v, p.text);
    if (std::isnan(v)) {
      Check(out == "NaN", "NaN is not written NaN");
      continue;
    }
    if (std::isinf(v)) {
      Check(out == (v < 0 ? "-Inf" : "Inf"), "an infinity is not written Inf");
      continue;
    }
    Check(out.find_first_not_of("-0123456789.") == std::string::npos, "a character that is no digit");
    Check(out.find('-') == std::string::npos || out[0] == '-', "a minus inside the number");
    const double back = out.empty() || out == "-" ? 0 : std::strtod(out.c_str(), nullptr);
    const double half = 0.5 * std::pow(10.0, -p.decimals);
    Check(std::fabs(back - v) <= half * (1 + 1e-9) + std::fabs(v) * 1e-15, "the text is not the rounded value");
    Check(!(out[0] == '-' && back == 0), "a zero with a minus");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Up to the first NUL: the text; the rest: a pattern, and 8 bytes of a double.
  const char* chars = reinterpret_cast<const char*>(data);
  const size_t cut = strnlen(chars, size);
  std::string text(chars, cut);
  const std::string original = text;
  const double v = ParseNumber(text);
  Check(text.size() == original.size(), "the text changed its length");
  Check(text.find(',') == std::string::npos, "a comma is left");
  for (size_t i = 0; i < text.size(); ++i)
    Check(text[i] == original[i] || (original[i] == ',' && text[i] == '.'), "a character other than a comma changed");
  // Hexadecimal digits count too, after "&H".
  if (original.find_first_of("0123456789abcdefABCDEF") == std::string::npos)
    Check(v == 0, "a number from a text without digits");
  CheckFormats(v);

  const std::string rest = cut < size ? std::string(chars + cut + 1, size - cut - 1) : std::string();
  if (rest.size() >= 8) {
    double raw;
    std::memcpy(&raw, rest.data(), 8);
    CheckFormats(raw);
    CheckFormats(-raw);
  }
  const std::string pattern = rest.substr(0, 64);
  const std::string any = FormatNumber(v, pattern);
  Check(any.size() <= 400 + pattern.size(), "a formatted text without bounds");
  (void)LatitudeText(v);
  (void)LongitudeText(v);
  return 0;
}
