// Placeholder bodies until the layers land.
#include "render/layers.h"

namespace vornel {
void DrawRim(DrawContext&) {}
void DrawHeadingLines(DrawContext&) {}
void DrawMeridians(DrawContext&) {}
void DrawLocatorLines(DrawContext&) {}
void DrawLocatorLabels(DrawContext&) {}
void DrawOutlines(DrawContext&) {}
}  // namespace vornel
