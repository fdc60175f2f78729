#pragma once
// Windows bitmap files (*.BMP) of the map picture. The writer produces the
// plain form every program reads: 24-bit, bottom-up, BITMAPINFOHEADER. The
// reader takes what other programs commonly write and refuses the rest with
// a reason; it never trusts a size in the file before checking it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/status.h"

namespace vornel {

// Largest side and pixel count a bitmap may have. Sides follow the signed
// 16-bit device coordinates of the surfaces; the pixel count keeps the
// decoded picture within 256 MiB.
inline constexpr int kBmpMaxSide = 32767;
inline constexpr int64_t kBmpMaxPixels = int64_t{1} << 26;
// A file beyond this cannot hold a picture the reader accepts plus any
// reasonable headers, palette and gap.
inline constexpr uint64_t kBmpMaxFileBytes = 4 * kBmpMaxPixels + (uint64_t{1} << 20);

// A decoded picture: rows top to bottom, each `width` pixels 0xFFRRGGBB
// (the layout of QImage::Format_RGB32, stride = 4 × width).
struct BmpImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Encodes `height` rows of `width` pixels 0xAARRGGBB (alpha ignored), the
// rows `strideBytes` apart, top row first. Fails when the size is out of
// range or the stride too small.
Status EncodeBmp(const uint32_t* pixels, int width, int height, size_t strideBytes, std::vector<uint8_t>& out);
// Decodes a whole bitmap file held in memory.
Expected<BmpImage> DecodeBmp(const uint8_t* data, size_t size);

// Writes through a FileReplacement (io/file_ops.h): a failed write leaves
// an earlier file of that name as it was.
Status WriteBmpFile(const std::string& path, const uint32_t* pixels, int width, int height, size_t strideBytes);
Expected<BmpImage> ReadBmpFile(const std::string& path);

}  // namespace vornel
