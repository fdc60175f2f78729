#include "document/readout.h"

#include <algorithm>
#include <cmath>

#include "geo/constants.h"
#include "geo/numbers.h"
#include "render/map_painter.h"

namespace vornel {

namespace {
constexpr double kReadoutLimitKm = 20001;
constexpr const char* kDegree = "\u00B0";
}  // namespace

MapScale RunMapScale(double rangeKm) {
  const double s = kMapSpan * rangeKm;
  return {-s, s, s, -s};
}

MapPoint PixelToMap(const MapScale& scale, double px, double py, double widthPx, double heightPx) {
  MapPoint p;
  if (widthPx > 0) p.x = scale.left + px * (scale.right - scale.left) / widthPx;
  if (heightPx > 0) p.y = scale.top + py * (scale.bottom - scale.top) / heightPx;
  return p;
}

std::optional<std::string> MouseReadout(const Projection& proj, bool inKm, double x, double y) {
  if (x == 0 || y == 0) return std::nullopt;
  const double d = std::sqrt(x * x + y * y);
  const double theta = 2 * std::atan(y / (x + d)) * DegPerRad;
  double b = 90 - theta;
  if (b < 0) b += 360;
  if (!(d < kReadoutLimitKm)) return std::string();
  if (inKm) {
    const GeoPoint p = proj.Inverse(x, y);
    return "Mouse: " + FormatNumber(d, "##### km/ ") + FormatNumber(b, "##0") + kDegree + "\nLat: " +
           LatitudeText(p.lat) + "\nLon: " + LongitudeText(p.lon);
  }
  return "Mouse: " + FormatNumber(d / KmPerMile, "##### mi/ ") + FormatNumber(b, "##0") + kDegree;
}

std::string WithLineBreaks(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
    } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
      out += '\n';
    }
  }
  return out;
}

}  // namespace vornel
