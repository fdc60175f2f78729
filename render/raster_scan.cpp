// The raster picture's scan conversion: segments, discs and circles into
// the coverage mask (or inverted straight on the pixels).
#include "render/raster_surface.h"

#include "render/raster_pixels.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace vornel {

namespace {
// Dotted pen: one pixel drawn, two left, along the line.
constexpr double kDotPeriod = 3;

// floor and ceil to an int, as int(std::floor(v)) gives for every v an int
// holds, without the library's general rounding; values beyond +-1e9 (far
// off any picture) are taken as +-1e9. Held there by maxsd and minsd with
// v second, which keep v when it is NaN, as the comparisons
// v < -1e9 ? -1e9 : v > 1e9 ? 1e9 : v do, without a branch.
inline double Held(double v) {
  return _mm_cvtsd_f64(_mm_min_sd(_mm_set_sd(1e9), _mm_max_sd(_mm_set_sd(-1e9), _mm_set_sd(v))));
}
inline int FloorInt(double v) {
  v = Held(v);
  const int i = int(v);
  return i - (v < i);
}
inline int CeilInt(double v) {
  v = Held(v);
  const int i = int(v);
  return i + (v > i);
}
// FloorInt of both lanes, as doubles (exact whole numbers). Held: v may
// lie beyond +-1e9; without, the caller knows it does not (or is NaN,
// which comes out as the int conversion's -2^31 either way).
template <bool Hold = true>
inline __m128d FloorPd(__m128d v) {
  if (Hold) v = _mm_min_pd(_mm_set1_pd(1e9), _mm_max_pd(_mm_set1_pd(-1e9), v));
  const __m128d back = _mm_cvtepi32_pd(_mm_cvttpd_epi32(v));
  return _mm_sub_pd(back, _mm_and_pd(_mm_cmplt_pd(v, back), _mm_set1_pd(1)));
}

// A blended segment set up along its major axis: the ends swapped so that
// a is left of b, the columns f0..f1 its drawn-out ends reach, i0..i1 of
// them on the picture. The drawing and the dotted pen's travel both come
// from here, so they agree column for column.
struct Frame {
  bool steep;
  Pt a, b;
  double slope, step, half, from, to;
  int f0, f1, i0, i1;
};

inline Frame MakeFrame(Pt a, Pt b, double w, int width, int height) {
  Frame f;
  f.steep = std::abs(b.y - a.y) > std::abs(b.x - a.x);
  if (f.steep) std::swap(a.x, a.y), std::swap(b.x, b.y);
  if (b.x < a.x) std::swap(a, b);
  f.a = a, f.b = b;
  const double dx = b.x - a.x;
  f.slope = dx > 0 ? (b.y - a.y) / dx : 0;
  // Pen travel per column (sqrtsd itself: the argument is at least 1, so
  // the library's error path is never taken).
  f.step = _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(1 + f.slope * f.slope)));
  f.half = w * f.step / 2;
  f.from = a.x - w / 2, f.to = b.x + w / 2;
  // FloorInt(from + 0.5) and CeilInt(to - 0.5), the ceiling as minus the
  // floor of the negated value (the int conversion truncates to zero, so
  // the two agree), in two lanes.
  const __m128d ends = FloorPd(_mm_set_pd(0.5 - f.to, f.from + 0.5));
  const __m128i columns = _mm_cvttpd_epi32(ends);
  f.f0 = _mm_cvtsi128_si32(columns), f.f1 = -_mm_cvtsi128_si32(_mm_shuffle_epi32(columns, 1));
  f.i0 = std::max(f.f0, 0), f.i1 = std::min(f.f1, (f.steep ? height : width) - 1);
  return f;
}
}  // namespace

using raster::Finite;

void RasterSurface::Disc(Pt c, double radius, int rowLo, int rowHi) {
  const int y0 = std::max(rowLo, int(std::floor(c.y - radius - 1))), y1 = std::min(rowHi, int(std::ceil(c.y + radius + 1)));
  const int x0 = std::max(0, int(std::floor(c.x - radius - 1))), x1 = std::min(width_ - 1, int(std::ceil(c.x + radius + 1)));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const double d = std::hypot(x - c.x, y - c.y);
      const double cover = std::clamp(radius + 0.5 - d, 0.0, 1.0);
      if (!Blended()) {
        if (cover >= 0.5) pen_.mode == DrawMode::Invert ? Invert(x, y) : Blend(x, y, 256);
      } else {
        Blend(x, y, int(cover * 256 + 0.5));
      }
    }
}

void RasterSurface::SegmentPlain(Target t, double ax, double ay, double bx, double by, bool last) {
  SegmentOn(t, ax, ay, bx, by, last);
}

// The same operations in the same order, so the same pixels: AVX's
// three-operand form spares most of the register copies SSE2's two-operand
// form needs (about an eighth of a short segment's instructions).
void RasterSurface::SegmentVex(Target t, double ax, double ay, double bx, double by, bool last) {
  SegmentOn(t, ax, ay, bx, by, last);
}

inline void RasterSurface::SegmentOn(Target t, double ax, double ay, double bx, double by, bool last) {
  const Pt a{ax, ay}, b{bx, by};
  // Both ends finite (v - v is 0 then, NaN otherwise): x and y in the two
  // lanes.
  const __m128d pa = _mm_set_pd(a.y, a.x), pb = _mm_set_pd(b.y, b.x);
  const __m128d sum = _mm_add_pd(_mm_sub_pd(pa, pa), _mm_sub_pd(pb, pb));
  if (_mm_movemask_pd(_mm_cmpeq_pd(sum, _mm_setzero_pd())) != 3) return;
  // A solid blended segment on one band needs no test whether all of it
  // lies beyond one side of the picture: DrawBlended draws no column off
  // the picture and no pixel of a column beyond its rows, and such a
  // segment's band of pixels (within the pen width of its ends) lies
  // beyond them all. Nearly every segment of a map lies on the picture.
  double& dash = t.tracer.dash;
  if (solid_) return DrawBlended(a, b, dash, 0, height_ - 1, bands_[0]);
  const double m = pen_.width + 2.0;
  int stripe = -1;  // the one stripe of this band the segment lies in
  if (t.band >= 0 && bandCount_ > 1 && pen_.style != PenStyle::Dot) {
    // Most segments lie within one stripe, most often another thread's:
    // passed over at once (rows off the picture go the long way; the
    // dotted pen's travel must be followed). The margin m is wider than
    // any row the segment covers.
    const double lo = std::min(a.y, b.y) - m, hi = std::max(a.y, b.y) + m;
    if (lo >= 0 && hi < height_ && (int(lo) >> kStripeShift) == (int(hi) >> kStripeShift)) {
      const int s = int(lo) >> kStripeShift;
      if (stripeOwner_[size_t(s)] != t.band) return;
      stripe = s;
    }
  }
  // Not all of it beyond one side of the picture by m.
  const __m128d lo = _mm_set1_pd(-m), hi = _mm_set_pd(height_ + m, width_ + m);
  const __m128d beyond = _mm_or_pd(_mm_and_pd(_mm_cmplt_pd(pa, lo), _mm_cmplt_pd(pb, lo)),
                                   _mm_and_pd(_mm_cmpgt_pd(pa, hi), _mm_cmpgt_pd(pb, hi)));
  if (_mm_movemask_pd(beyond) != 0) return;
  if (!Blended()) {
    SegmentInverted(t, a, b, last);
    return;
  }
  if (bandCount_ == 1) {
    SegmentBlended(a, b, dash, 0, height_ - 1, bands_[0]);
    dash = DashAfter(a, b, dash);
    return;
  }
  if (stripe >= 0) {
    // Its rows are all within the stripe: drawn as the stripe.
    SegmentBlended(a, b, dash, stripe << kStripeShift, std::min(((stripe + 1) << kStripeShift) - 1, height_ - 1),
                   bands_[size_t(t.band)]);
    return;
  }
  SegmentBands(t, a, b);
}

void RasterSurface::SegmentBands(Target t, Pt a, Pt b) {
  double& dash = t.tracer.dash;
  const double m = pen_.width + 2.0;
  // No row further than the pen width and a pixel from the ends.
  const int y0 = FloorInt(std::min(a.y, b.y) - m), y1 = CeilInt(std::max(a.y, b.y) + m);
  auto draw = [&](int band) {
    Band& into = bands_[size_t(band)];
    ForOwnedRows(y0, y1, band, [&](int lo, int hi) { SegmentBlended(a, b, dash, lo, hi, into); });
  };
  if (t.band >= 0) {
    if (Reaches(t.band, y0, y1)) draw(t.band);
  } else {
    for (size_t band = 0; band < bands_.size(); ++band) draw(int(band));
  }
  if (pen_.style == PenStyle::Dot) dash = DashAfter(a, b, dash);
}

double RasterSurface::DashAfter(Pt a, Pt b, double dash) const {
  const Frame f = MakeFrame(a, b, pen_.width, width_, height_);
  for (int i = f.i0; i <= f.i1; ++i) dash += f.step;
  return dash;
}

// Steps along the major axis through the pixel columns (rows, when steep)
// the segment reaches, its ends drawn out by half the pen width. Each
// column covers the pen's band across the minor axis by area, times the
// part of the column the segment spans: a line keeps its weight at every
// slope, and a short piece weighs what it covers. Coverage goes to the
// mask, so the pixel two segments share is covered, not darkened.
void RasterSurface::SegmentBlended(Pt a, Pt b, double dash, int rowLo, int rowHi, Band& band) {
  DrawBlended(a, b, dash, rowLo, rowHi, band);
}

inline void RasterSurface::DrawBlended(Pt a, Pt b, double dash, int rowLo, int rowHi, Band& band) {
  const Frame f = MakeFrame(a, b, pen_.width, width_, height_);
  a = f.a, b = f.b;
  // The rows rowLo..rowHi are the major axis when steep, the minor if not.
  // Every row (known where this is inlined for one band): the frame's
  // columns on the picture are those.
  const bool everyRow = rowLo == 0 && rowHi == height_ - 1;
  const int d0 = everyRow ? f.i0 : std::max(f.i0, f.steep ? rowLo : 0);
  const int d1 = everyRow ? f.i1 : std::min(f.i1, f.steep ? rowHi : width_ - 1);
  if (d0 > d1) return;
  const int minorLo = f.steep ? 0 : rowLo, minorHi = f.steep ? width_ - 1 : rowHi;
  const bool dotted = pen_.style == PenStyle::Dot;
  // Pixels along the minor axis are `minorStride` apart in the mask.
  const size_t W = size_t(width_);
  const size_t majorStride = f.steep ? W : 1, minorStride = f.steep ? 1 : W;
  const double slope = f.slope, half = f.half, from = f.from, to = f.to, step = f.step;
  // The mask and the list in locals: stores through the byte mask may
  // alias anything, and would reload members at every pixel.
  uint8_t* const mask = mask_;
  uint32_t* const touched = band.touched;
  size_t count = band.count;
  // Coverage a (0..255) at mask pixel i.
  auto cover = [&](size_t i, unsigned a) {
    if (a == 0) return;
    const uint8_t m = mask[i];
    touched[count] = uint32_t(i);  // listed once, when first covered
    count += m == 0;
    mask[i] = uint8_t(a) > m ? uint8_t(a) : m;
  };
  // One column: the pen's band across it, by area, times the part of the
  // column the segment spans. Only the band's end pixels are cut by its
  // edges: a pixel between them lies whole inside (its overlap is exactly
  // 256, whatever the rounding of top and bottom), so it takes the
  // column's full weight without the overlap arithmetic. A pixel j's
  // overlap is the part of [j - 0.5, j + 0.5] within [top, bottom], as
  // int(length * 256 + 0.5), 0 unless positive. The two ends go in the
  // two lanes of one register, each lane doing the scalar steps in their
  // order (minpd and maxpd with the operands as std::min and std::max
  // compare them), so every value is what one pixel at a time gives.
  size_t base = size_t(dotted ? f.i0 : d0) * majorStride;
  const __m128d ax = _mm_set_sd(a.x), bx = _mm_set_sd(b.x);
  const __m128d halves = _mm_set_pd(half, -half), point5 = _mm_set1_pd(0.5), k256 = _mm_set1_pd(256);
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const __m128d lowest = _mm_set_pd(-kInf, minorLo), highest = _mm_set_pd(minorHi, kInf);
  auto column = [&](double x, size_t base, auto held) __attribute__((always_inline)) {
    const double span = std::min(to, x + 0.5) - std::max(from, x - 0.5);
    if (span <= 0) return;
    // x held to the segment's ends (b.x >= a.x), as
    // x < a.x ? a.x : x > b.x ? b.x : x, without a branch.
    const double t = _mm_cvtsd_f64(_mm_min_sd(bx, _mm_max_sd(ax, _mm_set_sd(x))));
    const double c = a.y + (t - a.x) * slope;
    // top = c - half and bottom = c + half (c + -half is c - half).
    const __m128d edges = _mm_add_pd(_mm_set1_pd(c), halves);
    // The first pixel j0 across, at least minorLo, and the last j1, at
    // most minorHi, in the two lanes.
    const __m128d j = _mm_min_pd(_mm_max_pd(FloorPd<held()>(_mm_add_pd(edges, point5)), lowest), highest);
    const __m128i rows = _mm_cvttpd_epi32(j);
    const int j0 = _mm_cvtsi128_si32(rows), j1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(rows, 1));
    if (j0 > j1) return;
    // The overlaps of j0 and j1: max(top, j - 0.5) to min(bottom, j + 0.5).
    const __m128d lo = _mm_max_pd(_mm_sub_pd(j, point5), _mm_unpacklo_pd(edges, edges));
    const __m128d hi = _mm_min_pd(_mm_add_pd(j, point5), _mm_unpackhi_pd(edges, edges));
    const __m128i inside = _mm_castpd_si128(_mm_cmpgt_pd(hi, lo));
    const __m128i overlap = _mm_and_si128(_mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_sub_pd(hi, lo), k256), point5)),
                                          _mm_shuffle_epi32(inside, _MM_SHUFFLE(3, 3, 2, 0)));
    // int(overlap * span + 0.5). The span is at most 1 (the difference
    // of x + 0.5 and x - 0.5 at most), and a whole one leaves the overlap
    // as it is: no test for it.
    const __m128i weight =
        _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(overlap), _mm_set1_pd(span)), point5));
    // Both as bytes, 256 held to 255 (and nothing below 0 to hold).
    const __m128i w16 = _mm_packs_epi32(weight, weight);
    const unsigned bytes = unsigned(_mm_cvtsi128_si32(_mm_packus_epi16(w16, w16)));
    size_t index = base + size_t(j0) * minorStride;
    cover(index, bytes & 0xFF);
    if (j1 == j0) return;
    if (j1 > j0 + 1) {
      const unsigned full = unsigned(std::min(int(256 * span + 0.5), 255));
      for (int k = j0 + 1; k < j1; ++k) index += minorStride, cover(index, full);
    }
    cover(index + minorStride, bytes >> 8 & 0xFF);
  };
  // x runs with i as a double (exact: i is far below 2^53).
  if (dotted) {
    // The dotted pen travels from the first column on the picture.
    double x = f.i0;
    for (int i = f.i0; i <= d1; ++i, x += 1, base += majorStride) {
      const bool on = std::fmod(dash, kDotPeriod) < 1;
      dash += step;
      if (on && i >= d0) column(x, base, std::true_type());
    }
  } else {
    double x = d0;
    // c lies between a.y and b.y (|slope| <= 1, t within the ends) or is
    // NaN: with both ends and the half width well within 1e9, so are the
    // band's edges, and the hold to +-1e9 is not needed.
    if (std::abs(a.y) <= 1e8 && std::abs(b.y) <= 1e8 && half <= 1e8) {
      for (int i = d0; i <= d1; ++i, x += 1, base += majorStride) column(x, base, std::false_type());
    } else {
      for (int i = d0; i <= d1; ++i, x += 1, base += majorStride) column(x, base, std::true_type());
    }
  }
  band.count = count;
}

// Whole pixels, each inverted once, so drawing the same again restores the
// picture exactly.
void RasterSurface::SegmentInverted(Target t, Pt a, Pt b, bool last) {
  const bool steep = std::abs(b.y - a.y) > std::abs(b.x - a.x);
  if (steep) std::swap(a.x, a.y), std::swap(b.x, b.y);
  const int majorSize = steep ? height_ : width_;
  const double dx = b.x - a.x;
  const double slope = dx != 0 ? (b.y - a.y) / dx : 0;
  const double step = std::sqrt(1 + slope * slope);
  // Whole-pixel rounding: the pixels whose centres are nearest the line.
  double lo, hi;
  if (dx >= 0) {
    lo = std::floor(a.x + 0.5);
    hi = last ? std::floor(b.x + 0.5) : std::floor(b.x + 0.5) - 1;
  } else {
    lo = last ? std::floor(b.x + 0.5) : std::floor(b.x + 0.5) + 1;
    hi = std::floor(a.x + 0.5);
  }
  lo = std::max(lo, 0.0), hi = std::min(hi, majorSize - 1.0);
  if (lo > hi) return;
  const int i0 = int(lo), i1 = int(hi);
  const bool dotted = pen_.style == PenStyle::Dot;
  const int first = dx >= 0 ? i0 : i1, stepDir = dx >= 0 ? 1 : -1;
  const bool invert = pen_.mode == DrawMode::Invert;
  for (int k = 0, i = first; k <= i1 - i0; ++k, i += stepDir) {
    if (dotted) {
      const bool on = std::fmod(t.tracer.dash, kDotPeriod) < 1;
      t.tracer.dash += step;
      if (!on) continue;
    }
    const double c = a.y + (i - a.x) * slope;
    const int j0 = int(std::floor(c - (pen_.width - 1) / 2.0 + 0.5));
    for (int j = j0; j < j0 + pen_.width; ++j) {
      const int x = steep ? j : i, y = steep ? i : j;
      if (!Mine(y, t.band)) continue;
      if (invert) Invert(x, y);
      else Blend(x, y, 256);
    }
  }
}

// ---- circles --------------------------------------------------------------------

void RasterSurface::Circle(double x, double y, double radius) {
  Flush();
  blank_ = false;
  pen_.x = x, pen_.y = y;
  Own().runOpen = false;
  // The radius is measured along x; the circle is round on the device.
  const double r = std::abs(radius * scale_.ScaleX());
  const double ccx = DeviceX(x), ccy = DeviceY(y);
  if (!Finite(ccx, ccy) || !std::isfinite(r) || r > 1e7) return;
  const double w = pen_.width;
  const double outer = r + w / 2 + 0.5, inner = r - w / 2 - 0.5;
  const int y0 = int(std::max(0.0, std::floor(ccy - outer))), y1 = int(std::min(height_ - 1.0, std::ceil(ccy + outer)));
  const bool blended = Blended(), dotted = pen_.style == PenStyle::Dot;
  auto pixel = [&](int px, int py, double dy) {
    const double ddx = px - ccx;
    const double d = std::sqrt(ddx * ddx + dy * dy);
    const double cover = std::clamp(w / 2 + 0.5 - std::abs(d - r), 0.0, 1.0);
    if (cover <= 0) return;
    if (dotted && std::fmod((std::atan2(dy, ddx) + M_PI) * r, kDotPeriod) >= 1) return;
    if (blended) Blend(px, py, int(cover * 256 + 0.5));
    else if (cover >= 0.5) pen_.mode == DrawMode::Invert ? Invert(px, py) : Blend(px, py, 256);
  };
  for (int py = y0; py <= y1; ++py) {
    const double dy = py - ccy;
    if (std::abs(dy) > outer) continue;
    const double xo = std::sqrt(outer * outer - dy * dy);
    const double xi = inner > 0 && std::abs(dy) < inner ? std::sqrt(inner * inner - dy * dy) : -1;
    const int l0 = int(std::max(0.0, std::ceil(ccx - xo))), r1 = int(std::min(width_ - 1.0, std::floor(ccx + xo)));
    if (xi < 0) {
      for (int px = l0; px <= r1; ++px) pixel(px, py, dy);
    } else {
      const int l1 = int(std::min(width_ - 1.0, std::floor(ccx - xi)));
      const int r0 = int(std::max(0.0, std::ceil(ccx + xi)));
      for (int px = l0; px <= l1; ++px) pixel(px, py, dy);
      for (int px = std::max(r0, l1 + 1); px <= r1; ++px) pixel(px, py, dy);
    }
  }
}

}  // namespace vornel
