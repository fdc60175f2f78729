#pragma once
// Single places on the map: point markers with their labels (the user's
// overlays), and the rubber-band great-circle path from home to a DX
// position, which on this map is a straight line from the centre.
#include <string>
#include <vector>

#include "geo/long_path.h"

#include "render/map_painter.h"

namespace vornel {

// Where a marker's label goes.
enum class LabelSide { Left = 0, Right = 1, None = 2 };

// A small circle at the place and its label beside it, on the picture in
// its current colour and font and, while printing, on the page inside the
// label box. Nothing when the place is not shown.
void DrawPointMarker(MapPainter& painter, double lat, double lon, const std::string& text, LabelSide side,
                     int rangeKm);

// The DX path line. It is drawn on the picture in invert mode, so drawing
// it again removes it exactly and the map below is untouched; the page
// keeps every path drawn on it.
class DxPath {
 public:
  // Moves the line to the DX position: the old line goes (unless kept),
  // the new one is drawn when the position is shown. `clampToRim`: a
  // position beyond the range ends on the rim in its true direction. With
  // an erase request pending only the shown line goes.
  void Update(MapPainter& painter, double lat, double lon, bool clampToRim);
  // The toolbar closes: the line that is shown and not kept goes.
  void Remove(MapPainter& painter);
  // Keeps the shown line as part of the picture; the next position starts
  // a new one.
  static void Keep(MapPainter& painter) { painter.LiftPens(); }
  // The long path beside the short one, from the next position on; a shown
  // line gets it (or loses it) at once. Its pieces are kept and removed
  // with the short path.
  void SetLongPath(MapPainter& painter, bool on);
  bool LongPath() const { return longPath_; }

  double EndX() const { return endX_; }
  double EndY() const { return endY_; }

 private:
  // The line from home to (x, y) in invert mode; left out when its end
  // does not fit the picture's device range.
  static void InvertLine(MapPainter& painter, double x, double y);
  // The long path's pieces in invert mode, each left out when it does not
  // fit the device range.
  static void InvertPieces(MapPainter& painter, const std::vector<MapSegment>& pieces);
  // The long path to the shown end, on the map's range.
  std::vector<MapSegment> LongPieces(const MapPainter& painter) const;

  double endX_ = 0, endY_ = 0;
  bool longPath_ = false;
  double endKm_ = 0, endDeg_ = 0;      // true distance and bearing of the shown end
  std::vector<MapSegment> shownLong_;  // the long path as drawn with the shown line
};

}  // namespace vornel
