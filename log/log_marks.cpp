#include "log/log_marks.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "log/bands.h"
#include "render/map_painter.h"

namespace vornel {

namespace {

// The ring's radius as a share of the map radius (about 3 pixels on the
// default map): larger than a point marker so the colour reads.
constexpr double kRingShare = 0.008;
constexpr int32_t kLegendTitleColor = 0x00404040;

std::string LegendLine(const std::pair<int, long long>& b) {
  return std::string(BandName(b.first)) + "  " + std::to_string(b.second);
}

}  // namespace

long long DrawQsoMarks(MapPainter& painter, std::span<const LoggedQso> qsos) {
  const double r = kRingShare * painter.MapRadius();
  painter.SetPenWidth(2);
  long long drawn = 0;
  int colorBand = -2;
  for (const LoggedQso& q : qsos) {
    const Projected p = painter.Proj().Project(q.lat, q.lon);
    if (!p.drawn) continue;
    if (q.band != colorBand) {
      colorBand = q.band;
      painter.SetForeColor(BandColor(colorBand));
    }
    painter.Circle(p.x, p.y, r);
    ++drawn;
  }
  painter.SetPenWidth(1);
  return drawn;
}

std::vector<std::pair<int, long long>> BandsPresent(std::span<const LoggedQso> qsos) {
  std::map<int, long long> counts;
  for (const LoggedQso& q : qsos) ++counts[q.band];
  std::vector<std::pair<int, long long>> out(counts.begin(), counts.end());
  // -1 sorts first in the map; the unknown band goes last.
  if (!out.empty() && out.front().first < 0) std::rotate(out.begin(), out.begin() + 1, out.end());
  return out;
}

int DrawBandLegend(MapPainter& painter, const std::string& title, const std::vector<std::pair<int, long long>>& bands,
                   int firstLine) {
  const double edge = 1.17 * painter.MapRadius();
  painter.Both([&](Surface& s) {
    s.SetFont("Arial", 8, false);
    s.SetFontTransparent(true);
    const double h = std::fabs(s.TextHeight("Ag"));
    double widest = s.TextWidth(title) - 1.3 * h;
    for (const auto& b : bands) widest = std::max(widest, s.TextWidth(LegendLine(b)));
    const double x0 = edge - widest - 1.3 * h;
    double top = edge - firstLine * h;
    if (!title.empty()) {
      s.SetForeColor(kLegendTitleColor);
      s.MoveTo(x0, top);
      s.Print(title);
      top -= h;
    }
    s.SetPenWidth(2);
    for (const auto& b : bands) {
      s.SetForeColor(BandColor(b.first));
      s.Circle(x0 + 0.5 * h, top - 0.5 * h, 0.28 * h);
      s.MoveTo(x0 + 1.3 * h, top);
      s.Print(LegendLine(b));
      top -= h;
    }
    s.SetPenWidth(1);
  });
  return firstLine + (title.empty() ? 0 : 1) + static_cast<int>(bands.size());
}

}  // namespace vornel
