#pragma once
// The map layers, called by the drawing run in this order: rim, meridians,
// locator lines, heading lines, outlines, locator labels. Each draws through
// the map painter (on the picture and, while printing, the page); the long
// ones report progress and return early once a stop is requested.
#include "render/draw_context.h"

namespace vornel {

// The rim: two circles at these shares of the map radius, ticks between
// them every degree, long ticks from kRimMajorTick at the heading steps,
// and the heading numbers centred on kRimNumbers.
inline constexpr double kRimInner = 0.98;
inline constexpr double kRimMajorTick = 0.97;
inline constexpr double kRimNumbers = 1.05;

void DrawRim(DrawContext& ctx);
void DrawHeadingLines(DrawContext& ctx);
void DrawMeridians(DrawContext& ctx);
void DrawLocatorLines(DrawContext& ctx);
void DrawLocatorLabels(DrawContext& ctx);
void DrawOutlines(DrawContext& ctx);

}  // namespace vornel
