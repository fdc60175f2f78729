#pragma once
// The record's units as the screen knows them: lengths in twips (1/1440
// inch) and colours as 0x00BBGGRR words, red in the lowest byte.
#include <cmath>
#include <cstdint>
#include <limits>

namespace vornel {

// Whole pixels for `twips` at `dpi` pixels an inch, rounded half away from
// zero; beyond the int range, its end.
inline int TwipsToPixels(double twips, double dpi) {
  const double px = std::round(twips * dpi / 1440.0);
  if (!(px > std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();  // NaN too
  if (px > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return int(px);
}

// 0x00BBGGRR to 0xFFRRGGBB (opaque, as pixels and the toolkit's colours
// hold it) and back.
constexpr uint32_t BgrToArgb(int32_t bgr) {
  return 0xFF000000u | (uint32_t(bgr & 0xFF) << 16) | (uint32_t(bgr) & 0xFF00u) | ((uint32_t(bgr) >> 16) & 0xFFu);
}
constexpr int32_t ArgbToBgr(uint32_t argb) {
  return int32_t(((argb >> 16) & 0xFFu) | (argb & 0xFF00u) | ((argb & 0xFFu) << 16));
}

}  // namespace vornel
