#pragma once
// Leaving out polyline vertices that add nothing visible. Dense outlines put
// many vertices on one pixel; the last vertex of an open polyline is
// provisional, and the next one replaces it while the segment from the
// vertex before it (the anchor) to the next one passes within tolerance of
// it and of every vertex it replaced before.
#include <algorithm>
#include <cstddef>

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
  // A vertex was kept, or a new polyline begins.
  void Reset() { count_ = 0; }

  // Whether `tip`, the provisional vertex after `anchor`, gives way to
  // `next`; if so it counts among the vertices left out.
  bool Absorbs(Pt anchor, Pt tip, Pt next) {
    if (!enabled_ || count_ >= kMaxMerged) return false;
    // Squared distances from the segment anchor-next, set up once for all.
    const double ax = anchor.x, ay = anchor.y, dx = next.x - ax, dy = next.y - ay;
    const double len2 = dx * dx + dy * dy, inv = len2 > 0 ? 1 / len2 : 0;
    const double tol2 = tol2_;
    auto near = [&](Pt p) {
      const double px = p.x - ax, py = p.y - ay;
      double t = (px * dx + py * dy) * inv;
      t = std::min(std::max(t, 0.0), 1.0);
      const double ex = px - t * dx, ey = py - t * dy;
      return ex * ex + ey * ey <= tol2;
    };
    bool ok = near(tip);
    for (size_t i = 0; ok && i < count_; ++i) ok = near(merged_[i]);
    if (ok) merged_[count_++] = tip;
    return ok;
  }

 private:
  double tol2_;
  bool enabled_ = true;
  // The vertices left out since the last one kept; a fixed array, as the
  // test runs for nearly every vertex.
  Pt merged_[kMaxMerged];
  size_t count_ = 0;
};

}  // namespace vornel
