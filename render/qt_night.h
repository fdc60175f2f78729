#pragma once
// The grey line on a painter surface (the printed page): the same shade as
// the picture gets, as an image over the whole page, and the sun at the
// sub-solar point.
#include <cstdint>

#include "geo/projection.h"

namespace vornel {

class PainterSurface;

// The shade image has at most this many pixels along the page's longer
// side; the painter scales it smoothly (the shade has no fine detail).
inline constexpr int kPageNightPixels = 1400;

// Shades `page` for the minute of `utcSeconds` over everything drawn on it
// so far, and marks the sub-solar point.
void DrawNightOnPage(PainterSurface& page, const Projection& proj, double mapRadius, int64_t utcSeconds);

}  // namespace vornel
