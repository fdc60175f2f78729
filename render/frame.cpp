// The map frame: the rim with its heading scale, and the heading lines
// through the centre. Both are drawn straight in map coordinates.
#include <algorithm>
#include <cmath>
#include <string>

#include "geo/constants.h"
#include "render/layers.h"
#include "settings/map_options.h"

namespace vornel {

namespace {

void HeadingNumber(Surface& surface, int heading, double R) {
  const double theta = heading * RadPerDeg;
  const std::string number = std::string(" ").append(std::to_string(heading));
  // Centred on the number with its leading blank; the trailing blank is
  // written but not counted.
  const double w = surface.TextWidth(number);
  const double h = surface.TextHeight(number);  // negative: y points up
  const double left = std::sin(theta) * kRimNumbers * R - w / 2, top = std::cos(theta) * kRimNumbers * R + h / 4;
  // A font too large for the device (a damaged record) leaves the number out.
  if (!surface.FitsDevice(left, top)) return;
  surface.MoveTo(left, top);
  surface.Print(number + " ");
}

void Radial(MapPainter& painter, double theta, double from, double to) {
  const double sx = std::sin(theta), cy = std::cos(theta);
  painter.Line(sx * from, cy * from, sx * to, cy * to);
}

}  // namespace

void DrawRim(DrawContext& ctx) {
  const SettingsRecord& set = ctx.set;
  MapPainter& painter = ctx.painter;
  const double R = painter.MapRadius();
  painter.SetForeColor(set.CoastColor);
  painter.Circle(0, 0, kRimInner * R);
  painter.Circle(0, 0, R);

  // A step below 1 would never end the loop (or divide by zero); such a
  // record gets the plain degree scale without numbers or long ticks.
  const int N = set.BeamHeadingStep;
  const bool steps = N >= 1;

  if (steps && ctx.options.headingNumbers) {
    painter.SetFont("Arial", set.FieldFontSize, false);
    for (int h = 0; h <= 359; h += N) painter.Both([&](Surface& sf) { HeadingNumber(sf, h, R); });
  }

  for (int i = 0; i <= 359; ++i) {
    const double theta = i * RadPerDeg;
    Radial(painter, theta, kRimInner * R, R);
    if (steps && i % N == 0) Radial(painter, theta, kRimMajorTick * R, R);
  }
}

void DrawHeadingLines(DrawContext& ctx) {
  MapPainter& painter = ctx.painter;
  const double R = painter.MapRadius();
  const bool toRim = Options(ctx.set).rim;
  // Without the rim the lines run past the picture edges: to the corner
  // distance on the picture, to the clip bounds on the page.
  const double screenHalf = toRim ? R : R * std::sqrt(2.0);
  const double pageHalf = toRim ? R : std::max<double>(painter.Clip().xMax, painter.Clip().yMax);
  const int M = ctx.set.HeadingLineStep;
  if (M < 1) return;  // no sensible set of directions
  for (int a = 0; a <= 179; a += M) {
    const double t1 = a * RadPerDeg, t2 = (a + 180) * RadPerDeg;
    painter.Screen().Line(std::sin(t1) * screenHalf, std::cos(t1) * screenHalf, std::sin(t2) * screenHalf,
                          std::cos(t2) * screenHalf);
    if (Surface* page = painter.Page())
      page->Line(std::sin(t1) * pageHalf, std::cos(t1) * pageHalf, std::sin(t2) * pageHalf, std::cos(t2) * pageHalf);
  }
}

}  // namespace vornel
