#pragma once
// Single places on the map: point markers with their labels (the user's
// overlays), and the rubber-band great-circle path from home to a DX
// position, which on this map is a straight line from the centre.
#include <string>

#include "render/map_painter.h"

namespace vornel {

// Where a marker's label goes.
enum class LabelSide { Left = 0, Right = 1, None = 2 };

// A small circle at the place and its label beside it, on the picture in
// its current colour and font and, while printing, on the page inside the
// label box. Nothing when the place is not shown.
void DrawPointMarker(MapPainter& painter, double lat, double lon, const std::string& text, LabelSide side,
                     int rangeKm);

// The DX path line. While shown it lies above the picture (the window
// draws it over the map, MapPainter::ShownPathOnPicture); "Keep line" draws
// it into the picture, where the lines picked after it leave it alone. The
// page keeps every path drawn on it.
class DxPath {
 public:
  // Moves the line to the DX position: the old line goes (unless kept),
  // the new one is shown when the position is on the map and has a
  // direction from home (not at its antipode). `clampToRim`: a position
  // beyond the range ends on the rim in its true direction; without it a
  // far line is cut at the picture's edge.
  void Update(MapPainter& painter, double lat, double lon, bool clampToRim);
  // The toolbar closes: the line that is shown and not kept goes.
  void Remove(MapPainter& painter);
  // Keeps the shown line as part of the picture; the next position starts
  // a new one.
  static void Keep(MapPainter& painter) { painter.KeepPath(); }
  // The long path beside the short one (from home along the opposite
  // bearing to the rim, and from the station on to the rim), for the
  // shown line at once and for the positions that follow; kept and removed
  // with the short path.
  void SetLongPath(MapPainter& painter, bool on);
  bool LongPath() const { return longPath_; }

  double EndX() const { return endX_; }
  double EndY() const { return endY_; }

 private:
  double endX_ = 0, endY_ = 0;
  bool longPath_ = false;
  DistBear end_{0, 0};  // the shown end's true distance and bearing
};

}  // namespace vornel
