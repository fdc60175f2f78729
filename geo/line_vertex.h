#pragma once
// A vertex of a line drawing: a projected point and whether the pens were
// lifted since the vertex before it.
namespace vornel {

struct LineVertex {
  double x, y;
  bool lift;
};

}  // namespace vornel
