#pragma once
// Leaving out polyline vertices that add nothing visible. Dense outlines put
// many vertices on one pixel; the last vertex of an open polyline is
// provisional, and the next one replaces it while the segment from the
// vertex before it (the anchor) to the next one passes within tolerance of
// it and of every vertex it replaced before.
#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "render/user_scale.h"

namespace vornel {

class PolylineMerger {
 public:
  // Vertices left out in a row at most: bounds the cost of the test.
  static constexpr size_t kMaxMerged = 12;

  // `tolerancePx`: how far (device pixels) the drawing may stray from the
  // true line.
  explicit PolylineMerger(double tolerancePx) : tol2_(tolerancePx * tolerancePx) {}

  // Off: every vertex is kept (a reference drawing).
  void Enable(bool on) { enabled_ = on; }
  bool Enabled() const { return enabled_; }
  // A vertex was kept, or a new polyline begins.
  void Reset() { count_ = 0; }
  // Whether the next tests decide as o's would: the same settings and the
  // same vertices left out, to the bit.
  bool SameState(const PolylineMerger& o) const {
    auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };
    if (enabled_ != o.enabled_ || count_ != o.count_ || bits(tol2_) != bits(o.tol2_)) return false;
    for (size_t i = 0; i < count_; ++i)
      if (bits(x_[i]) != bits(o.x_[i]) || bits(y_[i]) != bits(o.y_[i])) return false;
    return true;
  }

  // Whether `tip`, the provisional vertex after `anchor`, gives way to
  // `next`; if so it counts among the vertices left out.
  bool Absorbs(Pt anchor, Pt tip, Pt next) {
    if (!enabled_ || count_ >= kMaxMerged) return false;
    // The tip goes after the vertices left out, and all are tested two at
    // a time: the squared distance from the segment anchor-next, clamped
    // to its ends, within tolerance. Each lane does what one scalar test
    // does, in the same order, so the decisions are exactly those.
    x_[count_] = tip.x, y_[count_] = tip.y;
    const size_t n = count_ + 1;
    const double dx = next.x - anchor.x, dy = next.y - anchor.y;
    const double len2 = dx * dx + dy * dy, inv = len2 > 0 ? 1 / len2 : 0;
    if (n == 1) {
      // The tip alone (the most common case): the same steps on one lane,
      // without spreading the segment over two.
      const __m128d px = _mm_set_sd(tip.x - anchor.x), py = _mm_set_sd(tip.y - anchor.y);
      const __m128d sdx = _mm_set_sd(dx), sdy = _mm_set_sd(dy);
      __m128d t = _mm_mul_sd(_mm_add_sd(_mm_mul_sd(px, sdx), _mm_mul_sd(py, sdy)), _mm_set_sd(inv));
      t = _mm_min_sd(_mm_set_sd(1.0), _mm_max_sd(_mm_setzero_pd(), t));
      const __m128d ex = _mm_sub_sd(px, _mm_mul_sd(t, sdx)), ey = _mm_sub_sd(py, _mm_mul_sd(t, sdy));
      const __m128d d2 = _mm_add_sd(_mm_mul_sd(ex, ex), _mm_mul_sd(ey, ey));
      if (!(_mm_movemask_pd(_mm_cmple_sd(d2, _mm_set_sd(tol2_))) & 1)) return false;
      count_ = 1;
      return true;
    }
    const __m128d ax = _mm_set1_pd(anchor.x), ay = _mm_set1_pd(anchor.y);
    const __m128d vdx = _mm_set1_pd(dx), vdy = _mm_set1_pd(dy), vinv = _mm_set1_pd(inv);
    const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0), tol2 = _mm_set1_pd(tol2_);
    for (size_t i = 0; i < n; i += 2) {
      const __m128d px = _mm_sub_pd(_mm_load_pd(x_ + i), ax), py = _mm_sub_pd(_mm_load_pd(y_ + i), ay);
      __m128d t = _mm_mul_pd(_mm_add_pd(_mm_mul_pd(px, vdx), _mm_mul_pd(py, vdy)), vinv);
      // max(0, t) and min(1, t) keep t where it is NaN, as std::max and
      // std::min with t first do.
      t = _mm_min_pd(one, _mm_max_pd(zero, t));
      const __m128d ex = _mm_sub_pd(px, _mm_mul_pd(t, vdx)), ey = _mm_sub_pd(py, _mm_mul_pd(t, vdy));
      const __m128d d2 = _mm_add_pd(_mm_mul_pd(ex, ex), _mm_mul_pd(ey, ey));
      // A lane past the last vertex counts as near.
      const int near = _mm_movemask_pd(_mm_cmple_pd(d2, tol2)) | (i + 1 < n ? 0 : 2);
      if (near != 3) return false;
    }
    ++count_;
    return true;
  }

 private:
  double tol2_;
  bool enabled_ = true;
  // The vertices left out since the last one kept, and room for the tip
  // and a lane beyond it; fixed arrays, as the test runs for nearly every
  // vertex.
  alignas(16) double x_[kMaxMerged + 2] = {};
  alignas(16) double y_[kMaxMerged + 2] = {};
  size_t count_ = 0;
};

}  // namespace vornel
