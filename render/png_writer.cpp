#include "render/png_writer.h"

#include "io/file_ops.h"
#include "machine/processors.h"
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <libdeflate.h>
#include <zlib.h>

namespace vornel {

namespace {

// The largest picture accepted: beyond any map window.
constexpr int kMaxSide = 32768;
// Each band of the compressed stream is an IDAT chunk of its own, its
// CRC-32 worked out on the band's thread; a band of a picture so large that
// its chunk could outgrow this is cut into more bands.
constexpr size_t kMaxChunkData = size_t(1) << 30;
constexpr int kMaxStripes = 8;
// Pauses the writer spins for the bands' threads before it sleeps (about
// 1 ms on the build machine).
constexpr int kSpinsForBands = 16384;

void Pause() {
#ifdef __SSE2__
  _mm_pause();
#endif
}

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
      // Most pixels of a line's edge differ from the one before: one test
      // before the run is looked for.
      if ((px[x] & 0xFFFFFFu) != prev) {
        Pixel(px[x++]);
        continue;
      }
      const int end = RunEnd(px, x + 1, width, prev);
      const uint64_t n = uint64_t(end - x);
      Match(size_t(n) * 3);
      // The checksum over n repeats of the pixel's three bytes at once.
      const uint64_t r = prev >> 16, g = (prev >> 8) & 0xFF, b = prev & 0xFF;
      sumB_ += 3 * n * sumA_ + 3 * (r + g + b) * (n * (n - 1) / 2) + n * (3 * r + 2 * g + b);
      sumA_ += n * (r + g + b);
      x = end;
      if (x == width) break;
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


// Big-endian 32 bits, as PNG stores its numbers.
void PutBig(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}

// A chunk whose data (`size` bytes) is already at p + 8: its length and
// type in front, its CRC-32 (of type and data) behind. The chunk's size.
size_t FrameChunk(uint8_t* p, const char* type, size_t size) {
  PutBig(p, uint32_t(size));
  std::memcpy(p + 4, type, 4);
  PutBig(p + 8 + size, PngCrc32(0, p + 4, size + 4));
  return size + 12;
}

}  // namespace

uint32_t PngCrc32(uint32_t crc, const uint8_t* data, size_t size) {
  return libdeflate_crc32(crc, data, size);
}

Status WritePng(const std::string& path, const uint32_t* pixels, int width, int height, int stride,
                const PngOptions& options) {
  if (!pixels || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || stride < width)
    return Failure("not a picture to write (" + std::to_string(width) + " x " + std::to_string(height) + ")");
  const double dpi = std::isfinite(options.dpi) && options.dpi > 0 && options.dpi < 100000 ? options.dpi : 96;

  // Each row: filter type None, then red, green, blue of every pixel.
  const size_t rowBytes = 1 + size_t(width) * 3;
  const int wanted = options.stripes > 0 ? options.stripes : UsableProcessors();
  // A band of fewer than 32 rows is not worth its thread.
  const int threadBands = std::clamp(std::min(wanted, height / 32), 1, kMaxStripes);
  const size_t allBound = FixedDeflate::Bound(rowBytes * size_t(height));
  const int bands = std::min(height, std::max(threadBands, int(allBound / (kMaxChunkData / 2) + 1)));
  // Band k's chunk starts at at[k]: length and type (8 bytes), the zlib
  // header in the first band (2), the band's deflate block, the checksum
  // after the last band (4), the CRC (4).
  const size_t count = static_cast<size_t>(bands);
  std::vector<size_t> at(count + 1), written(count);
  std::vector<uint32_t> adler(count), crc(count);
  at[0] = 0;
  for (int k = 0; k < bands; ++k)
    at[size_t(k) + 1] = at[size_t(k)] + 8 + 2 + FixedDeflate::Bound(rowBytes * size_t(RowsOf(height, bands, k))) + 4 + 4;
  std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[at[size_t(bands)]]);
  if (!out) return Failure("not enough memory to write " + path);
  auto band = [&](int k) {
    uint8_t* chunk = out.get() + at[size_t(k)];
    uint8_t* data = chunk + 8;
    const size_t lead = k == 0 ? 2 : 0;
    // zlib header: deflate, 32 KiB window, fastest class.
    if (k == 0) data[0] = 0x78, data[1] = 0x01;
    FixedDeflate deflate(data + lead, k == bands - 1);
    const int y0 = FirstRowOf(height, bands, k), y1 = y0 + RowsOf(height, bands, k);
    for (int y = y0; y < y1; ++y) deflate.Row(pixels + size_t(y) * size_t(stride), width);
    written[size_t(k)] = lead + deflate.Finish();
    adler[size_t(k)] = deflate.Adler();
    std::memcpy(chunk + 4, "IDAT", 4);
    crc[size_t(k)] = PngCrc32(0, chunk + 4, 4 + written[size_t(k)]);
  };
  // The bands' threads are waited for by their count of bands left, not by
  // their end: a thread's exit and the wake-up after it took another
  // 0.2-0.6 ms. They are joined on the way out, long ended by then.
  std::atomic<int> left{0};
  std::vector<std::thread> threads;
  struct Joined {
    std::vector<std::thread>& threads;
    ~Joined() {
      for (std::thread& t : threads) t.join();
    }
  } joined{threads};
  threads.reserve(size_t(threadBands));
  for (int k = 1; k < threadBands; ++k) {
    left.fetch_add(1, std::memory_order_relaxed);
    try {
      threads.push_back(StartThread([&band, &left, k] {
        band(k);
        left.fetch_sub(1, std::memory_order_release);
        left.notify_one();
      }));
    } catch (const std::system_error&) {
      left.fetch_sub(1, std::memory_order_relaxed);
      break;  // no more threads to be had: the rest here
    }
  }
  band(0);
  for (int k = int(threads.size()) + 1; k < bands; ++k) band(k);
  // The other bands end about when this one does: a short spin before
  // sleeping.
  for (int spins = 0, n; (n = left.load(std::memory_order_acquire)) > 0;) {
    if (spins < kSpinsForBands) {
      ++spins;
      Pause();
    } else {
      left.wait(n, std::memory_order_acquire);
    }
  }
  // The checksum of all the rows (big-endian) ends the last band's chunk,
  // and its CRC goes on over it.
  uint32_t sum = 1;
  for (int k = 0; k < bands; ++k)
    sum = uint32_t(adler32_combine(sum, adler[size_t(k)], z_off_t(rowBytes * size_t(RowsOf(height, bands, k)))));
  const size_t last = size_t(bands) - 1;
  uint8_t* tail = out.get() + at[last] + 8 + written[last];
  PutBig(tail, sum);
  crc[last] = PngCrc32(crc[last], tail, 4);
  written[last] += 4;
  for (size_t k = 0; k < size_t(bands); ++k) {
    PutBig(out.get() + at[k], uint32_t(written[k]));
    PutBig(out.get() + at[k] + 8 + written[k], crc[k]);
  }

  // Signature, header (8-bit RGB, no interlace), resolution; the end chunk.
  uint8_t head[8 + 25 + 21];
  std::memcpy(head, "\x89PNG\r\n\x1a\n", 8);
  PutBig(head + 16, uint32_t(width));
  PutBig(head + 20, uint32_t(height));
  head[24] = 8, head[25] = 2, head[26] = 0, head[27] = 0, head[28] = 0;
  FrameChunk(head + 8, "IHDR", 13);
  const uint32_t dotsPerMeter = uint32_t(std::lround(dpi / 0.0254));
  PutBig(head + 33 + 8, dotsPerMeter);
  PutBig(head + 33 + 12, dotsPerMeter);
  head[33 + 16] = 1;  // the unit is the metre
  FrameChunk(head + 33, "pHYs", 9);
  uint8_t end[12];
  FrameChunk(end, "IEND", 0);

  // Through the one safe write: an earlier picture stays whole until the
  // new one is complete on the disk.
  FileReplacement replacement;
  if (const Status begun = replacement.Begin(path); !begun) return Failure("cannot write " + path + ": " + begun.message);
  Status w = replacement.Write(head, sizeof head);
  for (size_t k = 0; w && k < size_t(bands); ++k) w = replacement.Write(out.get() + at[k], written[k] + 12);
  if (w) w = replacement.Write(end, sizeof end);
  if (!w) return Failure("cannot write " + path + ": " + w.message);
  if (const Status committed = replacement.Commit(); !committed)
    return Failure("cannot write " + path + ": " + committed.message);
  return {};
}

}  // namespace vornel
