#include "tests/support/map_picture.h"

#include <algorithm>
#include <cmath>

#include "settings/units.h"

namespace vornel {

MapPicture::MapPicture(double logicalDpi) : dpi_(logicalDpi > 0 ? logicalDpi : 96) {
  const int side = TwipsToPixels(15000);
  image_ = QImage(side, side, QImage::Format_RGB32);
  const int dpm = int(std::lround(dpi_ / 0.0254));
  image_.setDotsPerMeterX(dpm);
  image_.setDotsPerMeterY(dpm);
  image_.fill(ToQColor(BackColor()));
  UpdateMapping();
}

MapPicture::~MapPicture() { EndPainter(); }

int MapPicture::TwipsToPixels(int twips) const { return std::max(1, vornel::TwipsToPixels(twips, dpi_)); }

void MapPicture::ResizeTwips(int twips) {
  const int side = TwipsToPixels(twips);
  if (side == image_.width() && side == image_.height()) return;
  Flush();
  EndPainter();
  const int dpmX = image_.dotsPerMeterX(), dpmY = image_.dotsPerMeterY();
  image_ = QImage(side, side, QImage::Format_RGB32);
  image_.setDotsPerMeterX(dpmX);
  image_.setDotsPerMeterY(dpmY);
  image_.fill(ToQColor(BackColor()));
  UpdateMapping();
}

QImage& MapPicture::Image() {
  Flush();
  EndPainter();
  return image_;
}

void MapPicture::LoadPicture(const QImage& picture) {
  Flush();
  EndPainter();
  image_.fill(ToQColor(BackColor()));
  QPainter p(&image_);
  p.drawImage(0, 0, picture);
}

QPainter* MapPicture::Painter() {
  if (!painter_) {
    painter_ = std::make_unique<QPainter>(&image_);
    Invalidate();
  }
  return painter_.get();
}

QPaintDevice* MapPicture::Device() const { return &image_; }

bool MapPicture::PutPixel(int x, int y, int32_t bgr) {
  if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return true;  // clipped away
  // The painter draws straight into this buffer, so a pixel set here sits
  // among its output in drawing order.
  reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = ToQColor(bgr).rgb();
  return true;
}

void MapPicture::Wipe() {
  EndPainter();
  image_.fill(ToQColor(BackColor()));
}

void MapPicture::EndPainter() {
  if (painter_) painter_->end();
  painter_.reset();
}

}  // namespace vornel
