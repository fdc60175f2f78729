#pragma once
// Reading typed numbers and laying numbers out for readouts and labels.
#include <string>

namespace vornel {

// Replaces every comma of `Text` by a point (in place), then reads the
// number at its start: blanks, tabs and line feeds are ignored, an optional
// sign, digits with at most one point, an optional E or D exponent; "&H" and
// "&O" introduce hexadecimal and octal whole numbers. No number gives 0.
double ParseNumber(std::string& Text);

// Lays out `value` by a pattern of '#' and '0' digit places with an optional
// '.', followed by literal text ("##0", "#####", "##0.00", "##### km/ ").
// '0' places are always written, '#' places only when needed; rounding is to
// the nearest, halves away from zero, on the shortest decimal text of the
// value (1.005 gives "1.01" with "##0.00"); no thousands separators. Any
// finite value is written in full; NaN gives "NaN", infinities "Inf" and
// "-Inf" (each followed by the pattern's literal text).
std::string FormatNumber(double value, const std::string& pattern);

// Positions as the legend and the readouts write them: "63.27 N",
// "17.46 E"; zero counts as south and west ("0.00 S", "0.00 W"); NaN is
// written "NaN", without a hemisphere.
std::string LatitudeText(double lat);
std::string LongitudeText(double lon);

}  // namespace vornel
