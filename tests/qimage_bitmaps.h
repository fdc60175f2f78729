#pragma once
// Bitmaps of the map and QImage, for tests that build or compare pictures
// with Qt.
#include <QImage>
#include <cstring>
#include <string>

#include "document/map_bitmap.h"
#include "tests/picture_checks.h"

namespace vornel::test {

// A deep copy as QImage::Format_RGB32.
inline QImage BitmapToImage(const BmpImage& bmp) {
  QImage img(bmp.width, bmp.height, QImage::Format_RGB32);
  for (int y = 0; y < bmp.height; ++y)
    std::memcpy(img.scanLine(y), bmp.pixels.data() + static_cast<size_t>(y) * bmp.width,
                static_cast<size_t>(bmp.width) * 4);
  return img;
}

// SaveMapBitmap of any image (converted to 32-bit pixels first).
inline Status SaveMapBitmapImage(const std::string& path, const SettingsRecord& rec, const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  return SaveMapBitmap(path, rec, reinterpret_cast<const uint32_t*>(rgb.constBits()), rgb.width(), rgb.height(),
                       static_cast<size_t>(rgb.bytesPerLine()));
}

}  // namespace vornel::test
