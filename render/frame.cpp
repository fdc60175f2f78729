// The map frame: the rim with its heading scale, and the heading lines
// through the centre. Both are drawn straight in map coordinates.
#include <algorithm>
#include <cmath>
#include <string>

#include "geo/constants.h"
#include "render/layers.h"

namespace vornel {

namespace {

// Both surfaces get every element, the page right after the picture.
template <typename Fn>
void OnBoth(DrawContext& ctx, Fn fn) {
  fn(ctx.screen);
  if (Surface* page = ctx.Page()) fn(*page);
}

void HeadingNumber(Surface& surface, int heading, double R) {
  const double theta = heading * RadPerDeg;
  const std::string number = std::string(" ").append(std::to_string(heading));
  // Centred on the number with its leading blank; the trailing blank is
  // written but not counted.
  const double w = surface.TextWidth(number);
  const double h = surface.TextHeight(number);  // negative: y points up
  surface.MoveTo(std::sin(theta) * 1.05 * R - w / 2, std::cos(theta) * 1.05 * R + h / 4);
  surface.Print(number + " ");
}

void Radial(Surface& surface, double theta, double from, double to) {
  const double sx = std::sin(theta), cy = std::cos(theta);
  surface.Line(sx * from, cy * from, sx * to, cy * to);
}

}  // namespace

void DrawRim(DrawContext& ctx) {
  const SettingsRecord& set = ctx.s.Settings;
  const double R = ctx.s.MapRadius;
  Surface* page = ctx.Page();
  OnBoth(ctx, [&](Surface& sf) {
    sf.SetForeColor(set.CoastColor);
    sf.Circle(0, 0, 0.98 * R);
    sf.Circle(0, 0, R);
  });

  // A step below 1 would never end the loop (or divide by zero); such a
  // record gets the plain degree scale without numbers or long ticks.
  const int N = set.BeamHeadingStep;
  const bool steps = N >= 1;

  if (steps && ctx.hooks.BeamHeadingBoxTicked(ctx.s)) {
    OnBoth(ctx, [&](Surface& sf) { sf.SetFont("Arial", set.FieldFontSize, false); });
    for (int h = 0; h <= 359; h += N) {
      HeadingNumber(ctx.screen, h, R);
      if (page) HeadingNumber(*page, h, R);
    }
  }

  for (int i = 0; i <= 359; ++i) {
    const double theta = i * RadPerDeg;
    const bool major = steps && i % N == 0;
    Radial(ctx.screen, theta, 0.98 * R, R);
    if (major) Radial(ctx.screen, theta, 0.97 * R, R);
    if (page) {
      Radial(*page, theta, 0.98 * R, R);
      if (major) Radial(*page, theta, 0.97 * R, R);
    }
  }
}

void DrawHeadingLines(DrawContext& ctx) {
  const MapState& s = ctx.s;
  const double R = s.MapRadius;
  const bool toRim = IsChecked(s.Settings.BeamHeadings);
  // Without the rim the lines run past the picture edges: to the corner
  // distance on the picture, to the clip bounds on the page.
  const double screenHalf = toRim ? R : R * std::sqrt(2.0);
  const double pageHalf = toRim ? R : std::max<double>(s.ClipXMax, s.ClipYMax);
  const int M = s.Settings.HeadingLineStep;
  if (M < 1) return;  // no sensible set of directions
  Surface* page = ctx.Page();
  for (int a = 0; a <= 179; a += M) {
    const double t1 = a * RadPerDeg, t2 = (a + 180) * RadPerDeg;
    ctx.screen.Line(std::sin(t1) * screenHalf, std::cos(t1) * screenHalf, std::sin(t2) * screenHalf,
                    std::cos(t2) * screenHalf);
    if (page)
      page->Line(std::sin(t1) * pageHalf, std::cos(t1) * pageHalf, std::sin(t2) * pageHalf,
                 std::cos(t2) * pageHalf);
  }
}

}  // namespace vornel
