#pragma once
// Writes the picture as a PNG file quickly: 8-bit RGB, no row filters and
// fast compression, the rows compressed in bands on several threads. The
// file decodes to the same pixels as a toolkit's own PNG writer gives.
#include <cstdint>
#include <string>

namespace vornel {

struct PngOptions {
  int level = 1;        // zlib compression level 0..9
  int threads = 0;      // 0: as many as this process may run on, at most 8
  double dpi = 96;      // stored as the picture's resolution (pHYs)
};

// `pixels`: 0xFFRRGGBB (the top byte is ignored), `stride` words a row.
// False with a message in `error` when the arguments are not a picture or
// the file cannot be written; a partly written file is removed.
bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height, int stride,
              const PngOptions& options = {}, std::string* error = nullptr);


}  // namespace vornel
