#include "doc/bitmap_image.h"

#include <cstring>

namespace vornel {

QImage BitmapToImage(const BmpImage& bmp) {
  QImage img(bmp.width, bmp.height, QImage::Format_RGB32);
  if (img.isNull()) return img;  // out of memory
  for (int y = 0; y < bmp.height; ++y)
    std::memcpy(img.scanLine(y), bmp.pixels.data() + static_cast<size_t>(y) * bmp.width,
                static_cast<size_t>(bmp.width) * 4);
  return img;
}

bool SaveMapBitmapImage(const std::string& path, const SettingsRecord& rec, const QImage& image,
                        std::string* error) {
  const QImage rgb = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                         ? image
                         : image.convertToFormat(QImage::Format_RGB32);
  return SaveMapBitmap(path, rec, reinterpret_cast<const uint32_t*>(rgb.constBits()), rgb.width(), rgb.height(),
                       static_cast<size_t>(rgb.bytesPerLine()), error);
}

}  // namespace vornel
