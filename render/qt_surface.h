#pragma once
// QPainter-backed drawing surfaces: the printer page (any paged device: a
// printer or a PDF writer), and the common part other painter surfaces
// build on.
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QStaticText>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "render/pen_state.h"
#include "render/polyline_merger.h"
#include "render/surface.h"
#include "render/user_scale.h"

class QPagedPaintDevice;
class QPaintDevice;

namespace vornel {

// The common part: the user scale, the drawing state, the current point and
// the batching of consecutive LineTo calls into one polyline.
class PainterSurface : public Surface {
 public:
  ~PainterSurface() override;

  void SetScale(double x1, double y1, double x2, double y2) override;
  // final: PlotRun relies on these exact rules.
  bool FitsDevice(double x, double y) const final;

  void Dot(double x, double y) final;
  void Line(double x1, double y1, double x2, double y2) override;
  void LineTo(double x, double y) final;
  void Circle(double x, double y, double radius) override;
  void MoveTo(double x, double y) override;
  double CurrentX() const override { return pen_.x; }
  double CurrentY() const override { return pen_.y; }
  void PlotRun(const PlotPoint* points, size_t count, bool& penUp) override;

  void Print(const std::string& utf8) override;
  double TextWidth(const std::string& utf8) const override;
  double TextHeight(const std::string& utf8) const override;

  void SetFont(const std::string& name, double sizePoints, bool bold) override;
  void SetForeColor(int32_t bgr) override;
  void SetBackColor(int32_t bgr) override;
  void SetFontTransparent(bool transparent) override;
  void SetPenWidth(int pixels) override;
  void SetPenStyle(PenStyle style) override;
  void SetDrawMode(DrawMode mode) override;

  // Device position of a user point (pixels, fractional).
  QPointF ToDevice(double x, double y) const { return QPointF(scale_.DeviceX(x), scale_.DeviceY(y)); }
  int32_t ForeColor() const { return pen_.fore; }
  int32_t BackColor() const { return pen_.back; }
  const QFont& Font() const { return font_; }

  // Blended (antialiased) lines and circles; inverted drawing never is.
  void SetAntialiasing(bool on);
  bool Antialiasing() const { return antialias_; }
  // Leaving out polyline vertices that add nothing visible (on by default;
  // off for a reference drawing).
  void SetVertexMerging(bool on);

  // An image laid over the whole device, blended by its alpha and scaled
  // smoothly (the grey line's shade on the page).
  void DrawImageOverDevice(const QImage& image);

  // 0x00BBGGRR to a colour and back.
  static QColor ToQColor(int32_t bgr);
  static int32_t FromQColor(QColor c);

 protected:
  PainterSurface() = default;
  // The painter on the device, begun on demand; null when it cannot draw.
  virtual QPainter* Painter() = 0;
  virtual QPaintDevice* Device() const = 0;
  // Pen width on the device for a width given in screen pixels.
  virtual double DevicePenWidth(int pixels) const = 0;
  // Whether inverting raster operations are available on the device.
  virtual bool CanInvert() const = 0;
  // Pen widths fixed in device pixels (the picture) or scaled (paper).
  virtual bool CosmeticPens() const = 0;
  // Fills the whole device with the back colour (the picture only).
  virtual void Wipe() {}
  // Sets one device pixel to an opaque colour without the painter, when
  // the device allows it (the picture); false to use the painter.
  virtual bool PutPixel(int x, int y, int32_t bgr) {
    (void)x, (void)y, (void)bgr;
    return false;
  }

  // Draws any pending polyline; every other operation calls it first.
  void Flush();
  // Applies pen, mode and antialiasing for the next drawing to `p`.
  void Prepare(QPainter& p);
  // Recomputes the user-to-device factors; after any change of device size.
  void UpdateMapping();
  // The painter must be set up again (new painter or new state).
  void Invalidate() { prepared_ = false; }

 private:
  QPointF Pixel(QPointF device) const;
  // LineTo to user point (x, y), at `d` on the device.
  void Extend(double x, double y, QPointF d);
  // Draws a polyline grown to the batch limit and goes on with its end.
  [[gnu::noinline]] void SplitRun();

  // Metrics of the current font on the device, and texts laid out in it.
  struct TextCache {
    struct Entry {
      double width;  // device pixels
      QStaticText layout;
    };
    std::optional<QFontMetricsF> metrics;
    const QPaintDevice* device = nullptr;
    std::unordered_map<std::string, Entry> entries;
  };
  const TextCache::Entry& Text(const std::string& utf8) const;
  mutable TextCache text_;

  UserScale scale_;
  PenState pen_;
  QFont font_;
  // Polylines waiting to be drawn: their vertices in device pixels, and
  // where each begins. runOpen_: the last vertex is the current point, so
  // LineTo continues that polyline.
  std::vector<QPointF> pending_;
  std::vector<qsizetype> runs_;
  // A polyline vertex is left out only while it, and every vertex left out
  // since the last one kept, lies within this distance (device pixels) of
  // the segment drawn in their place: the drawing strays from the true line
  // by no more than that. The painter's thin lines pick their pixels by
  // each segment's direction, so even small moves show; this one does not.
  static constexpr double kMergeTolerance = 0.05;
  PolylineMerger merger_{kMergeTolerance};
  bool runOpen_ = false;
  bool antialias_ = true;
  bool aa_ = false;  // blending in force on the prepared painter
  bool prepared_ = false;
  QPainter* preparedFor_ = nullptr;
};

// One printer page. The painter is begun on the device at construction and
// stays active until Finish(), which ends the job (and ejects the page).
class PrinterPage : public PainterSurface {
 public:
  explicit PrinterPage(QPagedPaintDevice* device);
  ~PrinterPage() override;

  int DeviceWidth() const override;
  int DeviceHeight() const override;

  // False when the device could not be opened for drawing or has failed
  // since; the page then draws nothing.
  bool IsOpen() const;
  // Ends the page and the job. True when the output was completed.
  bool Finish();

 protected:
  QPainter* Painter() override;
  QPaintDevice* Device() const override;
  double DevicePenWidth(int pixels) const override;
  bool CanInvert() const override { return false; }
  bool CosmeticPens() const override { return false; }

 private:
  QPagedPaintDevice* device_;
  std::unique_ptr<QPainter> painter_;
  bool finished_ = false;
};

}  // namespace vornel
