#pragma once
// A drawing surface in user coordinates (map km: x to the right, y up, set
// by two corners). The map picture and the printer page implement it, so
// every layer is written once and draws on both.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "geo/line_vertex.h"

namespace vornel {

enum class PenStyle { Solid, Dot };
enum class DrawMode { Copy, Invert };

// A projected point queued for Surface::PlotRun; `lift`: the pen was lifted
// since the point before it. The projection's line batch writes them.
using PlotPoint = LineVertex;

// A run of points a surface traced on another thread, ahead of PlotRun:
// the surface's own record of it, opaque to the caller.
class TracedRun {
 public:
  virtual ~TracedRun() = default;
};

// A surface's tracing of runs of points on another thread (one thread at a
// time), with the surface as it was when the tracer was made. Each run is
// traced as going on from the run traced before it; the surface tells at
// PlotRunTraced how much of that holds.
class RunTracer {
 public:
  // Points in a run at most.
  static constexpr size_t kMaxRun = 1024;
  virtual ~RunTracer() = default;
  // Room for one traced run.
  virtual std::unique_ptr<TracedRun> NewRun() const = 0;
  // Traces 1 to kMaxRun points as PlotRun would with the pen `penUp`
  // before them; returns the pen after them.
  virtual bool Trace(const PlotPoint* points, size_t count, bool penUp, TracedRun& out) = 0;
};

class Surface {
 public:
  virtual ~Surface() = default;

  // User scale: (x1, y1) at the top-left corner, (x2, y2) at the bottom-right.
  virtual void SetScale(double x1, double y1, double x2, double y2) = 0;
  // Makes the surface a square of `twips` a side (the map picture; a page
  // keeps its size).
  virtual void ResizeTwips(int twips) { (void)twips; }
  // Size of the device in device pixels.
  virtual int DeviceWidth() const = 0;
  virtual int DeviceHeight() const = 0;
  // True when the user point maps to device coordinates that fit signed
  // 16 bits; the primitives drop points that do not.
  virtual bool FitsDevice(double x, double y) const = 0;

  // Every point, line, circle and text output moves the current point.
  virtual void Dot(double x, double y) = 0;
  virtual void Line(double x1, double y1, double x2, double y2) = 0;
  virtual void LineTo(double x, double y) = 0;  // from the current point
  virtual void Circle(double x, double y, double radius) = 0;  // radius in x units
  virtual void MoveTo(double x, double y) = 0;
  virtual double CurrentX() const = 0;
  virtual double CurrentY() const = 0;

  // Plots a run of points as the picture's primitive does one at a time,
  // with the pen-lift flag `penUp` (true: lifted) carried in and out: a lift
  // sets it; a point whose device coordinates do not fit 16 bits is dropped
  // and sets it; a point with the pen lifted is a dot and lowers it; any
  // other is a line from the current point. One call for a whole outline
  // line instead of two per point; surfaces may do it faster.
  virtual void PlotRun(const PlotPoint* points, size_t count, bool& penUp) {
    for (size_t i = 0; i < count; ++i) {
      const PlotPoint& p = points[i];
      if (p.lift) penUp = true;
      if (!FitsDevice(p.x, p.y)) {
        penUp = true;
      } else if (penUp) {
        penUp = false;
        Dot(p.x, p.y);
      } else {
        LineTo(p.x, p.y);
      }
    }
  }
  // A tracer for runs of points on another thread, for PlotRunTraced; none
  // from a surface that does not trace.
  virtual std::unique_ptr<RunTracer> NewTracer() { return nullptr; }
  // PlotRun for points that one of its tracers traced into `run`: what of
  // the tracing still holds is queued as traced, the rest traced here.
  // False, with nothing drawn, when the surface changed since the tracer
  // was made (the points then go to PlotRun).
  virtual bool PlotRunTraced(const PlotPoint* points, size_t count, const TracedRun& run, bool& penUp) {
    (void)points, (void)count, (void)run, (void)penUp;
    return false;
  }

  // Writes text with its top-left corner at the current point; afterwards the
  // current point is at the start of the next text line (same x, one text
  // height further down).
  virtual void Print(const std::string& utf8) = 0;
  // Text soon to be printed in the current font from user x: a surface may
  // get its glyphs ready meanwhile (the picture renders them while its
  // drawing thread still draws). Draws nothing.
  virtual void PrepareText(double x, const std::string& utf8) { (void)x, (void)utf8; }
  // Text extent in user units, signed like the axes: with y up the height
  // is negative.
  virtual double TextWidth(const std::string& utf8) const = 0;
  virtual double TextHeight(const std::string& utf8) const = 0;

  virtual void SetFont(const std::string& name, double sizePoints, bool bold) = 0;
  virtual void SetForeColor(int32_t bgr) = 0;  // pen and text, 0x00BBGGRR
  // On the map picture a new background colour also wipes the picture.
  virtual void SetBackColor(int32_t bgr) = 0;
  virtual void SetFontTransparent(bool transparent) = 0;  // text background
  virtual void SetPenWidth(int pixels) = 0;
  virtual void SetPenStyle(PenStyle style) = 0;
  virtual void SetDrawMode(DrawMode mode) = 0;
};

}  // namespace vornel
