#pragma once
// The map picture drawn by the toolkit's painter: a square RGB32 QImage.
// Not part of the program (its picture is the raster surface): tests and
// benchmarks draw on it as a second, independent rendering of the same
// surface calls.
#include <QImage>
#include <QPainter>
#include <memory>

#include "render/qt_surface.h"

namespace vornel {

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

}  // namespace vornel
