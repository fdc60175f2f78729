#pragma once
// What every surface draws with: the current point, the colours, text
// background, pen width and style, and the drawing mode.
#include <cstdint>

#include "render/surface.h"

namespace vornel {

struct PenState {
  double x = 0, y = 0;  // the current point, user units
  int32_t fore = 0;     // pen and text, 0x00BBGGRR
  int32_t back = 0xFFFFFF;
  bool transparent = true;  // text without a background box
  int width = 1;            // pixels
  PenStyle style = PenStyle::Solid;
  DrawMode mode = DrawMode::Copy;
};

}  // namespace vornel
