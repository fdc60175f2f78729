#include "render/png_writer.h"

#include "io/processors.h"

#include <png.h>
#include <sched.h>
#include <zlib.h>

#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace vornel {

namespace {

// Rows are shared out in bands of at least this many: each band starts
// its compression afresh, which costs a little size.
constexpr int kMinBandRows = 32;
constexpr int kBandsPerThread = 4;
constexpr int kMaxThreads = 8;
// The largest picture accepted: beyond any map window.
constexpr int kMaxSide = 32768;

// One band of rows, deflated on its own (no history from the band before),
// ending on a byte boundary so the bands join into one zlib stream.
struct Band {
  int y0 = 0, y1 = 0;
  size_t capacity = 0;
  std::unique_ptr<uint8_t[]> out;
  size_t size = 0;
  uLong adler = 1;
  uLong rawLength = 0;
  bool ok = false;
};

// zlib's needs at memory level 8 with a 32 KiB window are some 270 KiB.
constexpr size_t kArenaSize = size_t(1) << 20;

// The compressor's memory, handed out by zlib's allocator hook: one per
// thread, made before the threads start, so none sets up a heap of its own.
struct Arena {
  std::unique_ptr<uint8_t[]> arena;
  size_t arenaSize = 0, arenaUsed = 0;
};

voidpf ArenaAlloc(voidpf opaque, uInt items, uInt size) {
  Arena& b = *static_cast<Arena*>(opaque);
  const size_t n = (size_t(items) * size + 15) & ~size_t(15);
  if (b.arenaSize - b.arenaUsed < n) return Z_NULL;
  void* p = b.arena.get() + b.arenaUsed;
  b.arenaUsed += n;
  return p;
}
void ArenaFree(voidpf, voidpf) {}

// Buffers for a band of `rows` rows, made on the calling thread.
void PrepareBand(Band& b, int width, int rows) {
  const size_t rowBytes = 1 + size_t(width) * 3;
  b.rawLength = uLong(rowBytes * size_t(rows));
  b.capacity = compressBound(b.rawLength) + 64;
  b.out.reset(new uint8_t[b.capacity]);
}

void CompressBand(Band& b, Arena& arena, const uint32_t* pixels, int width, int stride, int level, bool first,
                  bool last) {
  const size_t rowBytes = 1 + size_t(width) * 3;
  const size_t capacity = b.capacity;
  arena.arenaUsed = 0;  // the band before has ended its stream
  z_stream s{};
  s.zalloc = ArenaAlloc;
  s.zfree = ArenaFree;
  s.opaque = &arena;
  uint8_t* row = static_cast<uint8_t*>(ArenaAlloc(&arena, uInt(rowBytes), 1));
  if (!row || deflateInit2(&s, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  size_t pos = 0;
  if (first) {
    // The zlib header: deflate, 32 KiB window, the level class, check bits.
    const unsigned cmf = 0x78, flevel = level <= 1 ? 0 : level <= 5 ? 1 : level == 6 ? 2 : 3;
    unsigned flg = flevel << 6;
    flg += 31 - (cmf * 256 + flg) % 31;
    b.out[pos++] = uint8_t(cmf);
    b.out[pos++] = uint8_t(flg);
  }
  row[0] = 0;  // filter type None
  s.next_out = b.out.get() + pos;
  s.avail_out = uInt(capacity - pos - 4);
  bool ok = true;
  for (int y = b.y0; y < b.y1 && ok; ++y) {
    const uint32_t* src = pixels + size_t(y) * size_t(stride);
    uint8_t* d = row + 1;
    for (int x = 0; x < width; ++x, d += 3) {
      const uint32_t p = src[x];
      d[0] = uint8_t(p >> 16), d[1] = uint8_t(p >> 8), d[2] = uint8_t(p);
    }
    b.adler = adler32(b.adler, row, uInt(rowBytes));
    s.next_in = row;
    s.avail_in = uInt(rowBytes);
    const bool end = y + 1 == b.y1;
    const int flush = !end ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
    const int rc = deflate(&s, flush);
    ok = (rc == Z_OK || rc == Z_STREAM_END) && s.avail_in == 0 && (!end || !last || rc == Z_STREAM_END);
  }
  if (b.y0 == b.y1 && last) ok = deflate(&s, Z_FINISH) == Z_STREAM_END;
  b.size = size_t(s.next_out - b.out.get());
  deflateEnd(&s);
  b.ok = ok;
}

struct PngError {
  std::string message;
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* e = static_cast<PngError*>(png_get_error_ptr(png));
  if (e) e->message = message ? message : "libpng error";
  png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

// The file around the compressed bands: signature, header, resolution,
// the bands as IDAT chunks, the end chunk. Only plain data lives here, so
// the jump back from an error leaves nothing behind.
bool WriteChunks(std::FILE* file, int width, int height, png_uint_32 dotsPerMeter, Band* bands, size_t count,
                 PngError* err) {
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
  for (size_t i = 0; i < count; ++i) png_write_chunk(png, kIdat, bands[i].out.get(), bands[i].size);
  png_write_chunk(png, kIend, nullptr, 0);
  png_write_flush(png);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool Fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

}  // namespace

bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height, int stride,
              const PngOptions& options, std::string* error) {
  if (!pixels || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || stride < width)
    return Fail(error, "not a picture to write (" + std::to_string(width) + " x " + std::to_string(height) + ")");
  const int level = options.level < 0 ? 0 : options.level > 9 ? 9 : options.level;
  const double dpi = std::isfinite(options.dpi) && options.dpi > 0 && options.dpi < 100000 ? options.dpi : 96;
  int threads = options.threads > 0 ? options.threads : UsableProcessors();
  threads = std::min({threads, kMaxThreads, std::max(1, height / kMinBandRows)});
  // Rows differ much in what they hold (blank margins, dense coasts):
  // more bands than threads, taken in turn, keep every thread busy.
  const int count = threads == 1 ? 1 : std::min(threads * kBandsPerThread, std::max(1, height / kMinBandRows));

  std::vector<Band> bands(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    Band& b = bands[size_t(i)];
    b.y0 = int(int64_t(height) * i / count);
    b.y1 = int(int64_t(height) * (i + 1) / count);
    PrepareBand(b, width, b.y1 - b.y0);
  }
  std::vector<Arena> arenas(static_cast<size_t>(threads));
  for (Arena& a : arenas) {
    a.arenaSize = kArenaSize + 1 + size_t(width) * 3 + 64;
    a.arena.reset(new uint8_t[a.arenaSize]);
  }
  {
    std::atomic<int> next{0};
    auto work = [&](Arena& arena) {
      for (int i; (i = next.fetch_add(1)) < count;)
        CompressBand(bands[size_t(i)], arena, pixels, width, stride, level, i == 0, i + 1 == count);
    };
    std::vector<std::thread> workers;
    for (int i = 1; i < threads; ++i) workers.emplace_back(work, std::ref(arenas[size_t(i)]));
    work(arenas[0]);
    for (std::thread& t : workers) t.join();
  }
  uLong adler = bands[0].adler;
  for (size_t i = 0; i < bands.size(); ++i) {
    if (!bands[i].ok) return Fail(error, "cannot compress the picture");
    if (i > 0) adler = adler32_combine(adler, bands[i].adler, z_off_t(bands[i].rawLength));
  }
  Band& lastBand = bands.back();
  for (int k = 3; k >= 0; --k) lastBand.out[lastBand.size++] = uint8_t(adler >> (8 * k));

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return Fail(error, "cannot write " + path + ": " + std::strerror(errno));
  // The whole file in a few writes, not hundreds of 4 KiB ones.
  std::vector<char> buffer(size_t(1) << 20);
  std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
  PngError err;
  const png_uint_32 dpm = png_uint_32(std::lround(dpi / 0.0254));
  bool ok = WriteChunks(file, width, height, dpm, bands.data(), bands.size(), &err);
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    err.message = std::strerror(errno);
  }
  if (!ok) {
    // A partly written file is no picture; a device or pipe is left alone.
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
    return Fail(error, "cannot write " + path + ": " + err.message);
  }
  return true;
}

}  // namespace vornel
