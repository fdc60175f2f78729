#include "app/layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vornel {

int16_t PixelsToTwips(double pixels, double dpi) {
  if (dpi <= 0) return 0;
  double t = std::round(pixels * 1440.0 / dpi);
  t = std::clamp(t, double(std::numeric_limits<int16_t>::min()), double(std::numeric_limits<int16_t>::max()));
  return static_cast<int16_t>(t);
}

namespace {

int FloorDiv(int a, int b) {
  int q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

ScrollLayout Scroll(int surface, int view) {
  ScrollLayout s;
  s.max = surface - view;
  s.largeStep = std::max(1, FloorDiv(s.max, 4));
  s.smallStep = std::max(1, FloorDiv(s.max, 100) + 1);
  // The middle, rounded half to even like the scroll position always was.
  s.value = static_cast<int>(std::lrint(s.max / 2.0));
  s.visible = view < surface;
  return s;
}

}  // namespace

LayoutResult ComputeLayout(const LayoutInput& in) {
  LayoutResult r;
  if (in.minimized) {
    r.caption = in.locator;
    return r;
  }
  r.caption = kMainCaption;
  r.placed = true;

  // A bar is needed when the surface does not fit; the other bar's room
  // may make it needed as well.
  bool needH = in.surfaceWidth > in.clientWidth;
  bool needV = in.surfaceHeight > in.clientHeight;
  if (needH && !needV) needV = in.surfaceHeight > in.clientHeight - in.hbarHeight;
  if (needV && !needH) needH = in.surfaceWidth > in.clientWidth - in.vbarWidth;

  const int viewW = std::max(0, in.clientWidth - (needV ? in.vbarWidth : 0));
  const int viewH = std::max(0, in.clientHeight - (needH ? in.hbarHeight : 0));
  r.view = {0, 0, viewW, viewH};
  r.hbar = {0, viewH, viewW, in.hbarHeight};
  r.vbar = {viewW, 0, in.vbarWidth, viewH};

  r.h = Scroll(in.surfaceWidth, viewW);
  r.v = Scroll(in.surfaceHeight, viewH);
  r.surfaceLeft = SurfaceOffset(r.h.value);
  r.surfaceTop = SurfaceOffset(r.v.value);
  return r;
}

}  // namespace vornel
