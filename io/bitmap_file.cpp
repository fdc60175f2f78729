#include "io/bitmap_file.h"

#include "io/file_ops.h"
#include "io/files.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vornel {

namespace {

constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiJpeg = 4, kBiPng = 5,
                   kBiAlphaBitfields = 6;
constexpr size_t kFileHeader = 14;
constexpr uint32_t kInfoHeader = 40;
// 96 dots per inch in pixels per metre, as the bitmap header counts.
constexpr uint32_t kPixelsPerMetre96Dpi = 3780;

std::string N(int64_t v) { return std::to_string(v); }

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One colour channel of a bit-field pixel, scaled to 8 bits.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;

  // False for a mask with gaps (not a field).
  bool Set(uint32_t m) {
    mask = m;
    if (m == 0) return true;
    shift = std::countr_zero(m);
    uint32_t v = m >> shift;
    bits = std::popcount(v);
    return (v & (v + 1)) == 0;
  }
  uint32_t Of(uint32_t px) const {
    if (bits == 0) return 0;
    uint32_t v = (px & mask) >> shift;
    if (bits >= 8) return v >> (bits - 8);
    uint32_t max = (uint32_t{1} << bits) - 1;
    return (v * 255 + max / 2) / max;
  }
};

struct Layout {
  int64_t width = 0, height = 0;
  bool topDown = false;
  int bpp = 0;
  uint32_t compression = kBiRgb;
  Channel r, g, b;
  std::vector<uint32_t> palette;
  uint32_t offBits = 0;
  int64_t rowBytes = 0;
};

Status CompressionSupported(uint32_t c, int bpp) {
  switch (c) {
    case kBiRgb:
      return {};
    case kBiBitfields:
    case kBiAlphaBitfields:
      if (bpp == 16 || bpp == 32) return {};
      return Failure("bit-field colours with " + N(bpp) + " bits per pixel are not a valid bitmap");
    case kBiRle8:
    case kBiRle4:
      return Failure("run-length compressed (RLE) bitmaps are not supported");
    case kBiJpeg:
    case kBiPng:
      return Failure("bitmaps holding a JPEG or PNG picture are not supported");
    default:
      return Failure("unknown compression " + N(c));
  }
}

Status ParseHeaders(const uint8_t* d, size_t size, Layout& L) {
  if (size < 2 || d[0] != 'B' || d[1] != 'M') return Failure("not a Windows bitmap (no \"BM\" signature)");
  if (size < kFileHeader + 4) return Failure("truncated: the file ends inside its header");
  L.offBits = U32(d + 10);
  const uint32_t hdr = U32(d + 14);
  if (hdr != 12 && hdr != 40 && hdr != 52 && hdr != 56 && hdr != 108 && hdr != 124)
    return Failure("unsupported bitmap header size " + N(hdr));
  if (kFileHeader + hdr > size)
    return Failure("truncated: the header of " + N(hdr) + " bytes does not fit a file of " + N(size) +
                           " bytes");
  const uint8_t* h = d + kFileHeader;
  int planes;
  size_t entry = 4;
  uint32_t colorsUsed = 0;
  if (hdr == 12) {  // the old OS/2 core header: unsigned 16-bit sides, 3-byte palette entries
    L.width = U16(h + 4);
    L.height = U16(h + 6);
    planes = U16(h + 8);
    L.bpp = U16(h + 10);
    entry = 3;
  } else {
    L.width = static_cast<int32_t>(U32(h + 4));
    L.height = static_cast<int32_t>(U32(h + 8));
    planes = U16(h + 12);
    L.bpp = U16(h + 14);
    L.compression = U32(h + 16);
    colorsUsed = U32(h + 32);
  }
  if (planes != 1) return Failure(N(planes) + " colour planes (a bitmap has 1)");
  if (L.bpp != 1 && L.bpp != 4 && L.bpp != 8 && L.bpp != 16 && L.bpp != 24 && L.bpp != 32)
    return Failure(N(L.bpp) + " bits per pixel is not supported");
  if (Status s = CompressionSupported(L.compression, L.bpp); !s) return s;
  if (L.width == 0 || L.height == 0) return Failure("the picture is empty (width or height is zero)");
  if (L.width < 0) return Failure("negative width " + N(L.width));
  if (L.height < 0) {
    L.topDown = true;
    L.height = -L.height;
  }
  if (L.width > kBmpMaxSide || L.height > kBmpMaxSide)
    return Failure(N(L.width) + " x " + N(L.height) + " pixels: more than " + N(kBmpMaxSide) + " a side");
  if (L.width * L.height > kBmpMaxPixels)
    return Failure(N(L.width) + " x " + N(L.height) + " pixels: more than " + N(kBmpMaxPixels) +
                           " pixels in all");

  // Colour masks: in the header from 52 bytes on, else after a 40-byte one.
  size_t tableStart = kFileHeader + hdr;
  uint32_t mr = 0, mg = 0, mb = 0;
  if (L.compression == kBiBitfields || L.compression == kBiAlphaBitfields) {
    const uint8_t* m = h + 40;
    if (hdr == kInfoHeader) {
      size_t maskBytes = L.compression == kBiAlphaBitfields ? 16 : 12;
      if (tableStart + maskBytes > size) return Failure("truncated: the file ends inside its colour masks");
      m = d + tableStart;
      tableStart += maskBytes;
    }
    mr = U32(m), mg = U32(m + 4), mb = U32(m + 8);
    const uint32_t room = L.bpp == 32 ? 0xFFFFFFFFu : 0xFFFFu;
    if ((mr | mg | mb) & ~room) return Failure("colour masks reach beyond the pixel's bits");
    if ((mr & mg) || (mr & mb) || (mg & mb) || (mr | mg | mb) == 0)
      return Failure("overlapping or empty colour masks");
  } else if (L.bpp == 16) {
    mr = 0x7C00, mg = 0x03E0, mb = 0x001F;
  } else if (L.bpp == 32) {
    mr = 0x00FF0000, mg = 0x0000FF00, mb = 0x000000FF;
  }
  if (!L.r.Set(mr) || !L.g.Set(mg) || !L.b.Set(mb)) return Failure("colour masks with gaps");

  if (L.bpp <= 8) {
    const uint32_t most = uint32_t{1} << L.bpp;
    if (colorsUsed > most)
      return Failure("a palette of " + N(colorsUsed) + " colours for " + N(L.bpp) + " bits per pixel");
    const size_t count = colorsUsed ? colorsUsed : most;
    if (tableStart + count * entry > size) return Failure("truncated: the file ends inside its palette");
    L.palette.resize(count);
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* p = d + tableStart + i * entry;
      L.palette[i] = 0xFF000000u | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }
    tableStart += count * entry;
  }

  if (L.offBits < tableStart)
    return Failure("the pixel data offset " + N(L.offBits) + " lies inside the headers (which end at " +
                           N(tableStart) + ")");
  if (L.offBits > size)
    return Failure("the pixel data offset " + N(L.offBits) + " lies beyond the end of the file (" + N(size) +
                           " bytes)");
  L.rowBytes = (L.width * L.bpp + 31) / 32 * 4;
  const int64_t need = L.rowBytes * L.height;
  if (static_cast<int64_t>(L.offBits) + need > static_cast<int64_t>(size))
    return Failure("truncated: the pixels need " + N(need) + " bytes from offset " + N(L.offBits) +
                           ", the file has " + N(static_cast<int64_t>(size) - L.offBits));
  return {};
}

}  // namespace

Status EncodeBmp(const uint32_t* pixels, int width, int height, size_t strideBytes, std::vector<uint8_t>& out) {
  if (width <= 0 || height <= 0) return Failure("the picture is empty");
  if (width > kBmpMaxSide || height > kBmpMaxSide || int64_t{width} * height > kBmpMaxPixels)
    return Failure("the picture is too large for a bitmap (" + N(width) + " x " + N(height) + " pixels)");
  if (!pixels || strideBytes < size_t(width) * 4 || strideBytes % 4 != 0)
    return Failure("the pixel rows are laid out wrongly");

  const uint32_t rowBytes = (3 * static_cast<uint32_t>(width) + 3) & ~3u;
  const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(height);
  const uint32_t offBits = kFileHeader + kInfoHeader;
  out.clear();
  out.reserve(offBits + imageBytes);
  out.push_back('B');
  out.push_back('M');
  Put32(out, offBits + imageBytes);
  Put32(out, 0);  // reserved
  Put32(out, offBits);
  Put32(out, kInfoHeader);
  Put32(out, static_cast<uint32_t>(width));
  Put32(out, static_cast<uint32_t>(height));  // positive: bottom-up
  Put16(out, 1);                              // planes
  Put16(out, 24);
  Put32(out, kBiRgb);
  Put32(out, imageBytes);
  Put32(out, kPixelsPerMetre96Dpi);
  Put32(out, kPixelsPerMetre96Dpi);
  Put32(out, 0);  // colours used
  Put32(out, 0);  // important colours

  const size_t stride = strideBytes / 4;
  for (int y = height - 1; y >= 0; --y) {
    const uint32_t* row = pixels + static_cast<size_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      out.push_back(static_cast<uint8_t>(row[x]));
      out.push_back(static_cast<uint8_t>(row[x] >> 8));
      out.push_back(static_cast<uint8_t>(row[x] >> 16));
    }
    for (uint32_t pad = 3 * static_cast<uint32_t>(width); pad < rowBytes; ++pad) out.push_back(0);
  }
  return {};
}

Expected<BmpImage> DecodeBmp(const uint8_t* data, size_t size) {
  Layout L;
  if (!data) size = 0;
  if (Status s = ParseHeaders(data, size, L); !s) return s;

  const int w = static_cast<int>(L.width), h = static_cast<int>(L.height);
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  const int perByte = L.bpp <= 8 ? 8 / L.bpp : 0;
  const uint32_t indexMask = L.bpp <= 8 ? (1u << L.bpp) - 1 : 0;
  for (int r = 0; r < h; ++r) {
    const uint8_t* src = data + L.offBits + r * L.rowBytes;
    uint32_t* dst = pixels.data() + static_cast<size_t>(L.topDown ? r : h - 1 - r) * w;
    for (int x = 0; x < w; ++x) {
      uint32_t px;
      switch (L.bpp) {
        case 24:
          px = 0xFF000000u | (uint32_t{src[3 * x + 2]} << 16) | (uint32_t{src[3 * x + 1]} << 8) | src[3 * x];
          break;
        case 32:
        case 16: {
          uint32_t v = L.bpp == 32 ? U32(src + 4 * x) : U16(src + 2 * x);
          px = 0xFF000000u | (L.r.Of(v) << 16) | (L.g.Of(v) << 8) | L.b.Of(v);
          break;
        }
        default: {
          // Pixels of 1, 4 or 8 bits, the leftmost in the high bits of a byte.
          const int shift = 8 - L.bpp * (x % perByte + 1);
          const uint32_t index = (src[x / perByte] >> shift) & indexMask;
          if (index >= L.palette.size())
            return Failure("a pixel uses colour " + N(index) + " of a palette of " + N(L.palette.size()));
          px = L.palette[index];
        }
      }
      dst[x] = px;
    }
  }
  BmpImage out;
  out.width = w;
  out.height = h;
  out.pixels = std::move(pixels);
  return out;
}

Status WriteBmpFile(const std::string& path, const uint32_t* pixels, int width, int height, size_t strideBytes) {
  std::vector<uint8_t> bytes;
  if (Status s = EncodeBmp(pixels, width, height, strideBytes, bytes); !s) return s;
  return ReplaceFile(path, bytes.data(), bytes.size());
}

Expected<BmpImage> ReadBmpFile(const std::string& path) {
  const Expected<std::vector<uint8_t>> bytes = ReadFileBytes(path, kBmpMaxFileBytes);
  if (!bytes) return bytes.status();
  return DecodeBmp(bytes->data(), bytes->size());
}

}  // namespace vornel
