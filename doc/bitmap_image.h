#pragma once
// The bitmap files and QImage: the map picture's image to a saved bitmap
// with its companion, and a loaded bitmap to an image for the surface.
#include <QImage>
#include <string>

#include "doc/map_bitmap.h"

namespace vornel {

// A deep copy as QImage::Format_RGB32.
QImage BitmapToImage(const BmpImage& bmp);

// SaveMapBitmap of any image (converted to 32-bit pixels first).
bool SaveMapBitmapImage(const std::string& path, const SettingsRecord& rec, const QImage& image,
                        std::string* error = nullptr);

}  // namespace vornel
