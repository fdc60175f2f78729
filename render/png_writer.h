#pragma once
// Writes the picture as a PNG file quickly: 8-bit RGB, no row filters, and
// a compression made for maps (runs of one pixel). The file decodes to the
// same pixels as a toolkit's own PNG writer gives.
#include <cstdint>
#include <string>

#include "core/status.h"

namespace vornel {

struct PngOptions {
  double dpi = 96;      // stored as the picture's resolution (pHYs)
  // Bands of rows compressed at once on threads of their own; 0: one for
  // each processor the process may use (at most 8). The file's bytes
  // depend on it, its pixels do not.
  int stripes = 0;
};

// `pixels`: 0xFFRRGGBB (the top byte is ignored), `stride` words a row.
// Fails when the arguments are not a picture or the file cannot be
// written; the file is replaced whole or not at all (io/file_ops.h).
Status WritePng(const std::string& path, const uint32_t* pixels, int width, int height, int stride,
                const PngOptions& options = {});

// The CRC-32 of PNG chunks (and zlib's crc32): `crc` is that of the bytes
// before these. libdeflate's, which folds 16 bytes at a time with
// carry-less multiplication where the processor has it.
uint32_t PngCrc32(uint32_t crc, const uint8_t* data, size_t size);

}  // namespace vornel
