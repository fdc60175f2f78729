#pragma once
// The map layers, called by the drawing run in this order: rim, meridians,
// locator lines, heading lines, outlines, locator labels. Each draws on the
// picture and, while PrintToo is 1, on the page; the long ones report
// progress and return early once StopDraw is set.
#include "render/draw_context.h"

namespace vornel {

void DrawRim(DrawContext& ctx);
void DrawHeadingLines(DrawContext& ctx);
void DrawMeridians(DrawContext& ctx);
void DrawLocatorLines(DrawContext& ctx);
void DrawLocatorLabels(DrawContext& ctx);
void DrawOutlines(DrawContext& ctx);

}  // namespace vornel
