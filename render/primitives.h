#pragma once
// Scaling of the surfaces and the plotting primitives every layer uses.
#include <string>

#include "render/draw_context.h"

namespace vornel {

// Sizes and scales the map picture (and the printer page while PrintToo is
// 1) to +-1.2 x range around home; sets PageAspect, the clip bounds, MaxDist
// and MapRadius.
void SetUpSurfaces(DrawContext& ctx);

// Plot (ProjX, ProjY) on the picture / the page: a dot after a pen lift,
// else a line from the current point. Points outside the 16-bit device range
// (and, on the page, outside the clip bounds) are dropped and lift the pen.
void PlotScreen(DrawContext& ctx);
void PlotPrinter(DrawContext& ctx);

// Writes text centred horizontally on (ProjX, ProjY), its top edge half a
// text height below the point; on the page too when the point lies inside
// the printer label box.
void DrawCentredText(DrawContext& ctx, const std::string& text);

// True when (x, y) lies inside the printer label box of the open page.
bool InPrinterLabelBox(const DrawContext& ctx, double x, double y);

// The polyline protocol: StartLine before each line; PlotVertex projects a
// vertex and plots it on the picture and, when printing, the page. Returns
// whether the vertex was drawable.
void StartLine(MapState& s);
bool PlotVertex(DrawContext& ctx, double lat, double lon);

// A progress text: the word, the percentage by "##0", and " %".
std::string ProgressText(const std::string& word, double percent);

}  // namespace vornel
