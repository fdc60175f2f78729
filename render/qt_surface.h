#pragma once
// QPainter-backed drawing surfaces: the map picture (a persistent QImage)
// and the printer page (any paged device: a printer or a PDF writer).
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

#include "render/surface.h"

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
  double CurrentX() const override { return cx_; }
  double CurrentY() const override { return cy_; }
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
  QPointF ToDevice(double x, double y) const { return QPointF((x - x1_) * sx_, (y - y1_) * sy_); }
  int32_t ForeColor() const { return fore_; }
  int32_t BackColor() const { return back_; }
  const QFont& Font() const { return font_; }

  // Blended (antialiased) lines and circles; inverted drawing never is.
  void SetAntialiasing(bool on);
  bool Antialiasing() const { return antialias_; }
  // Leaving out polyline vertices that add nothing visible (on by default;
  // off for a reference drawing).
  void SetVertexMerging(bool on);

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

  double x1_ = 0, y1_ = 0, x2_ = 1, y2_ = 1;
  double sx_ = 1, sy_ = 1;  // device pixels per user unit
  double cx_ = 0, cy_ = 0;
  int32_t fore_ = 0;
  int32_t back_ = 0xFFFFFF;
  bool transparent_ = true;
  int penWidth_ = 1;
  PenStyle style_ = PenStyle::Solid;
  DrawMode mode_ = DrawMode::Copy;
  QFont font_;
  // Polylines waiting to be drawn: their vertices in device pixels, and
  // where each begins. runOpen_: the last vertex is the current point, so
  // LineTo continues that polyline.
  std::vector<QPointF> pending_;
  std::vector<qsizetype> runs_;
  // Vertices left out since the last one kept in the open polyline.
  std::vector<QPointF> merged_;
  bool merge_ = true;
  bool runOpen_ = false;
  bool antialias_ = true;
  bool aa_ = false;  // blending in force on the prepared painter
  bool prepared_ = false;
  QPainter* preparedFor_ = nullptr;
};

// The persistent map picture: a square RGB32 image of the map window size.
class MapPicture : public PainterSurface {
 public:
  // `logicalDpi` fixes twips to pixels (96: 15 twips a pixel) and the size
  // of fonts given in points.
  explicit MapPicture(double logicalDpi = 96);
  ~MapPicture() override;

  void ResizeTwips(int twips) override;
  int DeviceWidth() const override { return image_.width(); }
  int DeviceHeight() const override { return image_.height(); }

  // The finished picture, with every pending drawing on it. Drawing later
  // goes on in the same image.
  QImage& Image();
  // Replaces the picture by a loaded one: it is drawn at the top-left
  // corner of the picture, which keeps its size and scale.
  void LoadPicture(const QImage& picture);

  double LogicalDpi() const { return dpi_; }
  int TwipsToPixels(int twips) const;

 protected:
  QPainter* Painter() override;
  QPaintDevice* Device() const override;
  double DevicePenWidth(int pixels) const override { return pixels; }
  bool CanInvert() const override { return true; }
  bool CosmeticPens() const override { return true; }
  void Wipe() override;
  bool PutPixel(int x, int y, int32_t bgr) override;

 private:
  void EndPainter();
  double dpi_;
  mutable QImage image_;
  std::unique_ptr<QPainter> painter_;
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
