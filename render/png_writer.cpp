#include "render/png_writer.h"

#include <unistd.h>

#include <png.h>

#include "io/file_ops.h"
#include "machine/processors.h"
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <zlib.h>

namespace vornel {

namespace {

// The largest picture accepted: beyond any map window.
constexpr int kMaxSide = 32768;
// The compressed stream goes into IDAT chunks of at most this size.
constexpr size_t kIdatBytes = size_t(1) << 20;
constexpr int kMaxStripes = 8;

// Band k of n: its first row and its number of rows.
int FirstRowOf(int height, int n, int k) { return int(int64_t(height) * k / n); }
int RowsOf(int height, int n, int k) { return FirstRowOf(height, n, k + 1) - FirstRowOf(height, n, k); }

// A band of the picture's rows as one deflate block with the fixed codes
// of RFC 1951; the bands' blocks in turn, with the zlib header and the
// checksum around them, are the picture's zlib stream. A map is mostly runs of one pixel (the
// background, long flat stretches), which become matches at the distance of
// one pixel; everything else is a literal. zlib's own compressors, however
// fast their level, search hash chains for every byte and take several
// times as long on such a picture; this one decides a byte with one
// comparison of eight.
class FixedDeflate {
 public:
  // `final`: the stream's last block. Matches reach back within a row
  // only, so a band needs nothing of the one before it.
  FixedDeflate(uint8_t* out, bool final) : out_(out), final_(final) {
    static const Codes codes;
    codes_ = &codes;
    // BFINAL, then BTYPE 01 (fixed codes).
    Put(final ? 0x3 : 0x2, 3);
  }

  // One row of `width` pixels (0xXXRRGGBB): its filter byte, then the
  // pixels, a run of pixels repeating the one before as one match.
  void Row(const uint32_t* px, int width) {
    Literal(0);  // filter type None
    sumB_ += sumA_;
    Pixel(px[0]);
    int x = 1;
    while (x < width) {
      const uint32_t prev = px[x - 1] & 0xFFFFFFu;
      const int end = RunEnd(px, x, width, prev);
      if (end > x) {
        const uint64_t n = uint64_t(end - x);
        Match(size_t(n) * 3);
        // The checksum over n repeats of the pixel's three bytes at once.
        const uint64_t r = prev >> 16, g = (prev >> 8) & 0xFF, b = prev & 0xFF;
        sumB_ += 3 * n * sumA_ + 3 * (r + g + b) * (n * (n - 1) / 2) + n * (3 * r + 2 * g + b);
        sumA_ += n * (r + g + b);
        x = end;
        if (x == width) break;
      }
      Pixel(px[x++]);
    }
    // A row adds less than 2^43 to either sum: reduced once a row, they
    // stay far within 64 bits.
    sumA_ %= kAdlerBase;
    sumB_ %= kAdlerBase;
  }

  // End of block and padding to a byte; a block that is not the last one
  // is followed by an empty stored block, which ends on a byte boundary,
  // so the next band's block follows byte-aligned. The size written.
  size_t Finish() {
    Put(0, 7);
    if (!final_) Put(0, 3);  // BFINAL 0, BTYPE 00: the stored block's header
    while (count_ > 0) {
      out_[pos_++] = uint8_t(acc_);
      acc_ >>= 8;
      count_ = count_ > 8 ? count_ - 8 : 0;
    }
    if (!final_) {
      // LEN 0 and NLEN, its complement.
      out_[pos_++] = 0x00, out_[pos_++] = 0x00, out_[pos_++] = 0xFF, out_[pos_++] = 0xFF;
    }
    return pos_;
  }
  // Adler-32 of the band's bytes.
  uint32_t Adler() const { return uint32_t(sumB_ << 16 | sumA_); }

  // The most bytes a stream of `raw` input bytes takes: nine bits a byte.
  static size_t Bound(size_t raw) { return raw + raw / 8 + 64; }

 private:
  struct Code {
    uint32_t bits = 0;  // least significant bit first, as written
    int count = 0;
  };
  struct Codes {
    Code literal[256];
    Code match[259];  // length code, its extra bits, distance 3
    Codes() {
      auto reversed = [](uint32_t code, int n) {
        uint32_t r = 0;
        for (int k = 0; k < n; ++k) r |= ((code >> k) & 1u) << (n - 1 - k);
        return r;
      };
      for (int v = 0; v < 256; ++v)
        literal[v] = v < 144 ? Code{reversed(0x30 + v, 8), 8} : Code{reversed(0x190 + v - 144, 9), 9};
      static const int base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                   31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
      static const int extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
      // Distance 3 is distance code 2: five bits, no extra bits.
      const uint32_t distance = reversed(2, 5);
      for (int s = 0; s < 29; ++s) {
        const int symbol = 257 + s;
        const Code sym = symbol < 280 ? Code{reversed(uint32_t(symbol - 256), 7), 7}
                                      : Code{reversed(uint32_t(0xC0 + symbol - 280), 8), 8};
        const int last = s + 1 < 29 ? std::min(base[s + 1] - 1, 258) : 258;
        for (int len = base[s]; len <= last; ++len) {
          const uint32_t e = uint32_t(len - base[s]);
          match[len] = {sym.bits | e << sym.count | distance << (sym.count + extra[s]), sym.count + extra[s] + 5};
        }
      }
    }
  };

  // The first pixel from x on that differs from `prev` (or width).
  static int RunEnd(const uint32_t* px, int x, int width, uint32_t prev) {
#ifdef __SSE2__
    const __m128i mask = _mm_set1_epi32(0xFFFFFF), want = _mm_set1_epi32(int(prev));
    for (; x + 4 <= width; x += 4) {
      const __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(px + x)), mask);
      const int same = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(v, want)));
      if (same != 0xF) return x + std::countr_one(unsigned(same));
    }
#endif
    while (x < width && (px[x] & 0xFFFFFFu) == prev) ++x;
    return x;
  }

  // `len` bytes repeating those one pixel before: whole pixels, so every
  // piece (258 is whole pixels too) is 3 bytes or more.
  void Match(size_t len) {
    while (len > 0) {
      const size_t l = std::min<size_t>(len, 258);
      const Code& c = codes_->match[l];
      Put(c.bits, c.count);
      len -= l;
    }
  }
  // Red, green and blue as literals, in one write.
  void Pixel(uint32_t p) {
    const uint32_t rv = (p >> 16) & 0xFF, gv = (p >> 8) & 0xFF, bv = p & 0xFF;
    const Code& r = codes_->literal[rv];
    const Code& g = codes_->literal[gv];
    const Code& b = codes_->literal[bv];
    Put(r.bits | g.bits << r.count | b.bits << (r.count + g.count), r.count + g.count + b.count);
    sumB_ += 3 * sumA_ + 3 * rv + 2 * gv + bv;
    sumA_ += rv + gv + bv;
  }
  void Literal(uint8_t v) {
    const Code& c = codes_->literal[v];
    Put(c.bits, c.count);
  }
  void Put(uint32_t bits, int count) {
    acc_ |= uint64_t(bits) << count_;
    count_ += count;
    if (count_ >= 32) {
      out_[pos_] = uint8_t(acc_), out_[pos_ + 1] = uint8_t(acc_ >> 8);
      out_[pos_ + 2] = uint8_t(acc_ >> 16), out_[pos_ + 3] = uint8_t(acc_ >> 24);
      pos_ += 4;
      acc_ >>= 32;
      count_ -= 32;
    }
  }

  // Adler-32 of the bytes encoded so far, its two sums.
  static constexpr uint64_t kAdlerBase = 65521;
  uint64_t sumA_ = 1, sumB_ = 0;

  const Codes* codes_;
  uint8_t* out_;
  bool final_;
  size_t pos_ = 0;
  uint64_t acc_ = 0;
  int count_ = 0;
};

struct PngError {
  std::string message;
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* e = static_cast<PngError*>(png_get_error_ptr(png));
  if (e) e->message = message ? message : "libpng error";
  png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

// The file around the compressed stream: signature, header, resolution,
// the stream as IDAT chunks, the end chunk. Only plain data lives here, so
// the jump back from an error leaves nothing behind.
bool WriteChunks(std::FILE* file, int width, int height, png_uint_32 dotsPerMeter, const uint8_t* stream,
                 size_t size, PngError* err) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, err, OnPngError, OnPngWarning);
  if (!png) {
    err->message = "cannot start libpng";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    if (err->message.empty()) err->message = "cannot start libpng";
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png, info, dotsPerMeter, dotsPerMeter, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  static const png_byte kIdat[5] = {'I', 'D', 'A', 'T', 0};
  static const png_byte kIend[5] = {'I', 'E', 'N', 'D', 0};
  for (size_t at = 0; at < size; at += kIdatBytes)
    png_write_chunk(png, kIdat, stream + at, std::min(kIdatBytes, size - at));
  png_write_chunk(png, kIend, nullptr, 0);
  png_write_flush(png);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

Status WritePng(const std::string& path, const uint32_t* pixels, int width, int height, int stride,
                const PngOptions& options) {
  if (!pixels || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || stride < width)
    return Failure("not a picture to write (" + std::to_string(width) + " x " + std::to_string(height) + ")");
  const double dpi = std::isfinite(options.dpi) && options.dpi > 0 && options.dpi < 100000 ? options.dpi : 96;

  // Each row: filter type None, then red, green, blue of every pixel.
  const size_t rowBytes = 1 + size_t(width) * 3;
  const int wanted = options.stripes > 0 ? options.stripes : UsableProcessors();
  // A band of fewer than 32 rows is not worth its thread.
  const int bands = std::clamp(std::min(wanted, height / 32), 1, kMaxStripes);
  size_t at[kMaxStripes + 1];  // where each band's part of the stream starts
  at[0] = 2;                   // after the zlib header
  for (int k = 0; k < bands; ++k) at[k + 1] = at[k] + FixedDeflate::Bound(rowBytes * size_t(RowsOf(height, bands, k)));
  std::unique_ptr<uint8_t[]> stream(new (std::nothrow) uint8_t[at[bands] + 4]);
  if (!stream) return Failure("not enough memory to write " + path);
  size_t written[kMaxStripes];
  uint32_t adler[kMaxStripes];
  auto band = [&](int k) {
    FixedDeflate deflate(stream.get() + at[k], k == bands - 1);
    const int y0 = FirstRowOf(height, bands, k), y1 = y0 + RowsOf(height, bands, k);
    for (int y = y0; y < y1; ++y) deflate.Row(pixels + size_t(y) * size_t(stride), width);
    written[k] = deflate.Finish();
    adler[k] = deflate.Adler();
  };
  std::vector<std::thread> threads;
  for (int k = 1; k < bands; ++k) {
    try {
      threads.emplace_back(band, k);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the rest here
    }
  }
  band(0);
  for (int k = int(threads.size()) + 1; k < bands; ++k) band(k);
  for (std::thread& t : threads) t.join();
  // zlib header: deflate, 32 KiB window, fastest class; the bands closed
  // up; the checksum of all the rows (big-endian).
  stream[0] = 0x78, stream[1] = 0x01;
  size_t size = 2;
  uint32_t sum = 1;
  for (int k = 0; k < bands; ++k) {
    std::memmove(stream.get() + size, stream.get() + at[k], written[k]);
    size += written[k];
    sum = uint32_t(adler32_combine(sum, adler[k], z_off_t(rowBytes * size_t(RowsOf(height, bands, k)))));
  }
  for (int k = 3; k >= 0; --k) stream[size++] = uint8_t(sum >> (8 * k));

  // Through the one safe write: an earlier picture stays whole until the
  // new one is complete on the disk.
  FileReplacement replacement;
  if (const Status begun = replacement.Begin(path); !begun) return Failure("cannot write " + path + ": " + begun.message);
  const int fd = ::dup(replacement.Fd());
  std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "wb");
  if (!file) {
    const int why = errno;
    if (fd >= 0) ::close(fd);
    return Failure("cannot write " + path + ": " + std::strerror(why));
  }
  // The whole file in a few writes, not hundreds of 4 KiB ones.
  std::vector<char> buffer(size_t(1) << 20);
  std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
  PngError err;
  const png_uint_32 dpm = png_uint_32(std::lround(dpi / 0.0254));
  bool ok = WriteChunks(file, width, height, dpm, stream.get(), size, &err);
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    err.message = std::strerror(errno);
  }
  if (!ok) return Failure("cannot write " + path + ": " + err.message);
  if (const Status committed = replacement.Commit(); !committed)
    return Failure("cannot write " + path + ": " + committed.message);
  return {};
}

}  // namespace vornel
