// The projection's batch four points at a time with AVX2. Built without
// fused multiply-adds (see CMakeLists.txt), so it rounds as the scalar code.
#include "geo/projection_tables.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace vornel::projection_internal {

// The fates of four points from their at-home and lift masks: at home
// comes first.
constexpr std::array<uint32_t, 256> kFates = [] {
  std::array<uint32_t, 256> t{};
  for (int home = 0; home < 16; ++home)
    for (int lift = 0; lift < 16; ++lift)
      for (int l = 0; l < 4; ++l) {
        const Projection::Fate f = (home >> l & 1)   ? Projection::Fate::Hidden
                                   : (lift >> l & 1) ? Projection::Fate::Lifts
                                                     : Projection::Fate::Drawn;
        t[home | lift << 4] |= static_cast<uint32_t>(f) << (8 * l);
      }
  return t;
}();

// Two doubles side by side at four table entries (stride 16 bytes), as a
// vector of the firsts and one of the seconds: loads and shuffles, which
// cost less than two gathers on processors whose gathers are microcoded.
__attribute__((target("avx2"), always_inline)) inline void LoadPairs(const double* base, __m128i entry, __m256d& first,
                                                                    __m256d& second) {
  alignas(16) int32_t e[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(e), entry);
  const __m128d p0 = _mm_loadu_pd(base + 2 * ptrdiff_t(e[0])), p1 = _mm_loadu_pd(base + 2 * ptrdiff_t(e[1]));
  const __m128d p2 = _mm_loadu_pd(base + 2 * ptrdiff_t(e[2])), p3 = _mm_loadu_pd(base + 2 * ptrdiff_t(e[3]));
  const __m256d a = _mm256_insertf128_pd(_mm256_castpd128_pd256(p0), p2, 1);  // f0 s0 f2 s2
  const __m256d b = _mm256_insertf128_pd(_mm256_castpd128_pd256(p1), p3, 1);  // f1 s1 f3 s3
  first = _mm256_unpacklo_pd(a, b);
  second = _mm256_unpackhi_pd(a, b);
}

// Four points at a time, operation for operation the scalar code: the same
// products and sums in the same order, no fused multiply-add, and division,
// square root and the conversion to float are correctly rounded in either.
// Homes at a pole take the scalar loop.
// The source gives the minutes of four points (and flags of its own for
// the sink); the sink takes their x, y and masks.
template <class Source, class Sink>
__attribute__((target("avx2"), always_inline)) inline size_t Avx2Core(const Projection::Tables& h, Source& source,
                                                                     size_t n, double cosLimit, float maxDistK,
                                                                     Sink& sink) {
  const __m256d sinLat = _mm256_set1_pd(h.sinLat), cosLat = _mm256_set1_pd(h.cosLat);
  const __m256d one = _mm256_set1_pd(1.0), half = _mm256_set1_pd(0.5);
  const __m256d signBit = _mm256_set1_pd(-0.0);
  const __m256d atHomeK = _mm256_set1_pd(kAtHomeK), minusOne = _mm256_set1_pd(-1.0);
  const __m256d cosLim = _mm256_set1_pd(cosLimit), maxK = _mm256_set1_pd(static_cast<double>(maxDistK));
  const __m256d steps = _mm256_set1_pd(ArcCosTable::kSteps), perStep = _mm256_set1_pd(1.0 / ArcCosTable::kSteps);
  const __m256d radius = _mm256_set1_pd(EarthRadiusKm);
  const __m256d s1 = _mm256_set1_pd(1.0 / 6), s3 = _mm256_set1_pd(3.0 / 40), s5 = _mm256_set1_pd(5.0 / 112),
                s7 = _mm256_set1_pd(35.0 / 1152);
  const __m128i jMin = _mm_set1_epi32(-ArcCosTable::kSteps), jMax = _mm_set1_epi32(ArcCosTable::kSteps);
  const double* arcCos = &h.common->arcCos.Entries()[ArcCosTable::kSteps].c;
  const SinCos* latTab = h.LatTable();
  const SinCos* lonTab = h.LonTable();
  static_assert(sizeof(SinCos) == 2 * sizeof(double));
  const __m128i latMax = _mm_set1_epi32(kLatMinutes), negLatMax = _mm_set1_epi32(-kLatMinutes);
  const __m128i lonMax = _mm_set1_epi32(kLonMinutes), negLonMax = _mm_set1_epi32(-kLonMinutes);

  // A block at a time in two passes, the table look-ups and k first: each
  // pass's chain of operations is short enough for several groups of four
  // to overlap.
  constexpr size_t kBlock = 64;
  alignas(32) double kBuf[kBlock], cosBuf[kBlock], eastBuf[kBlock], northBuf[kBlock];
  unsigned flags[kBlock / 4];
  size_t i = 0;
  while (i + 4 <= n) {
    const size_t len = std::min(kBlock, (n - i) & ~size_t{3});
    for (size_t g = 0; g < len; g += 4) {
      const size_t i0 = i + g;
      // The table entries of four points; one out of the tables takes the
      // single call's way for all four.
      __m128i la, lo;
      flags[g / 4] = source.Load(i0, la, lo);
      const __m128i outside = _mm_or_si128(_mm_or_si128(_mm_cmpgt_epi32(la, latMax), _mm_cmpgt_epi32(negLatMax, la)),
                                           _mm_or_si128(_mm_cmpgt_epi32(lo, lonMax), _mm_cmpgt_epi32(negLonMax, lo)));
      __m256d phiSin, phiCos, dLonSin, dLonCos;
      if (_mm_testz_si128(outside, outside)) [[likely]] {
        LoadPairs(&latTab->sin, la, phiSin, phiCos);
        LoadPairs(&lonTab->sin, lo, dLonSin, dLonCos);
      } else {
        alignas(16) int32_t a[4], b[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(a), la);
        _mm_store_si128(reinterpret_cast<__m128i*>(b), lo);
        SinCos sa[4], sb[4];
        for (int l = 0; l < 4; ++l) sa[l] = h.LatMinute(a[l]), sb[l] = h.LonMinute(b[l]);
        phiSin = _mm256_setr_pd(sa[0].sin, sa[1].sin, sa[2].sin, sa[3].sin);
        phiCos = _mm256_setr_pd(sa[0].cos, sa[1].cos, sa[2].cos, sa[3].cos);
        dLonSin = _mm256_setr_pd(sb[0].sin, sb[1].sin, sb[2].sin, sb[3].sin);
        dLonCos = _mm256_setr_pd(sb[0].cos, sb[1].cos, sb[2].cos, sb[3].cos);
      }

      const __m256d k0 =
          _mm256_add_pd(_mm256_mul_pd(sinLat, phiSin), _mm256_mul_pd(_mm256_mul_pd(cosLat, phiCos), dLonCos));
      const __m256d kd = _mm256_cvtps_pd(_mm256_cvtpd_ps(k0));
      const __m256d east = _mm256_mul_pd(phiCos, dLonSin);
      const __m256d north =
          _mm256_sub_pd(_mm256_mul_pd(cosLat, phiSin), _mm256_mul_pd(_mm256_mul_pd(sinLat, phiCos), dLonCos));
      _mm256_store_pd(kBuf + g, kd);
      _mm256_store_pd(cosBuf + g, k0);
      _mm256_store_pd(eastBuf + g, east);
      _mm256_store_pd(northBuf + g, north);
    }
    for (size_t g = 0; g < len; g += 4) {
      const size_t i0 = i + g;
      const __m256d kd = _mm256_load_pd(kBuf + g), cosC = _mm256_load_pd(cosBuf + g);
      const __m256d east = _mm256_load_pd(eastBuf + g), north = _mm256_load_pd(northBuf + g);
      const __m256d atHome = _mm256_cmp_pd(kd, atHomeK, _CMP_GT_OQ);
      const __m256d lifts =
          _mm256_or_pd(_mm256_or_pd(_mm256_cmp_pd(kd, cosLim, _CMP_LT_OQ), _mm256_cmp_pd(kd, minusOne, _CMP_NGT_UQ)),
                       _mm256_cmp_pd(kd, maxK, _CMP_LT_OQ));

      const __m256d sinC = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(east, east), _mm256_mul_pd(north, north)));
      // ArcCosTable::operator(): the nearest table step, rounded half away
      // from zero and truncated as the scalar cast does; kept within the
      // table for points that are not drawn.
      const __m256d xs = _mm256_mul_pd(cosC, steps);
      __m128i j = _mm256_cvttpd_epi32(_mm256_add_pd(xs, _mm256_or_pd(_mm256_and_pd(xs, signBit), half)));
      j = _mm_min_epi32(_mm_max_epi32(j, jMin), jMax);
      __m256d cj, sinCj;
      LoadPairs(arcCos, j, cj, sinCj);
      const __m256d kj = _mm256_mul_pd(_mm256_cvtepi32_pd(j), perStep);
      const __m256d delta = _mm256_sub_pd(_mm256_mul_pd(sinCj, cosC), _mm256_mul_pd(kj, sinC));
      const __m256d z = _mm256_mul_pd(delta, delta);
      const __m256d poly = _mm256_add_pd(
          s1, _mm256_mul_pd(z, _mm256_add_pd(s3, _mm256_mul_pd(z, _mm256_add_pd(s5, _mm256_mul_pd(z, s7))))));
      const __m256d series = _mm256_add_pd(delta, _mm256_mul_pd(_mm256_mul_pd(delta, z), poly));
      const __m256d d = _mm256_mul_pd(_mm256_sub_pd(cj, series), radius);

      const __m256d perSinC = _mm256_div_pd(one, sinC);
      const __m256d cosA = _mm256_mul_pd(north, perSinC), sinA = _mm256_mul_pd(east, perSinC);

      sink.Group(i0, _mm256_mul_pd(sinA, d), _mm256_mul_pd(cosA, d), atHome, lifts, flags[g / 4]);
    }
    i += len;
  }
  return i;  // the last few points are the sink's, one at a time
}

// The fates of four points, with their x and y as the single call leaves
// them (0 when not drawn).
struct ArraySink {
  double* x;
  double* y;
  Projection::Fate* fate;
  __attribute__((target("avx2"), always_inline)) void Group(size_t i0, __m256d px, __m256d py, __m256d atHome,
                                                             __m256d lifts, unsigned) {
    const __m256d notDrawn = _mm256_or_pd(atHome, lifts);
    _mm256_storeu_pd(y + i0, _mm256_andnot_pd(notDrawn, py));
    _mm256_storeu_pd(x + i0, _mm256_andnot_pd(notDrawn, px));
    const int home = _mm256_movemask_pd(atHome), lift = _mm256_movemask_pd(lifts);
    std::memcpy(fate + i0, &kFates[home | lift << 4], 4);
  }
};

// The pens across four points: from the pen before them (bit 0), the
// points that lift them (bits 1-4) and those drawn (bits 5-8), the pens'
// state before each point (bits 0-3) and after the last (bit 4).
constexpr std::array<uint8_t, 512> kPens = [] {
  std::array<uint8_t, 512> t{};
  for (int i = 0; i < 512; ++i) {
    bool pen = i & 1;
    int up = 0;
    for (int l = 0; l < 4; ++l) {
      pen = pen || (i >> (1 + l) & 1);
      up |= pen << l;
      if (i >> (5 + l) & 1) pen = false;
    }
    t[i] = static_cast<uint8_t>(up | pen << 4);
  }
  return t;
}();

// Minutes from two arrays.
struct ArraySource {
  const int32_t* lat;
  const int32_t* lon;
  __attribute__((target("avx2"), always_inline)) unsigned Load(size_t i0, __m128i& la, __m128i& lo) {
    la = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lat + i0));
    lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lon + i0));
    return 0;
  }
};

// Minutes from records of three 16-bit integers (code, latitude,
// longitude), four records in two loads; the flags: bits 0-3 the records
// kept, 4-7 those that start a line, 8-11 those on the globe.
struct RecordSource {
  const int16_t* records;
  __m128i keptAbove, startAbove;
  __attribute__((target("avx2"), always_inline)) unsigned Load(size_t i0, __m128i& la, __m128i& lo) {
    const int16_t* r = records + 3 * i0;
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r));      // bytes 0-15
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + 4));  // bytes 8-23
    const __m128i code = Pick(a, b, 0, 6, 4, 10);
    la = Pick(a, b, 2, 8, 6, 12);
    lo = Pick(a, b, 4, 10, 8, 14);
    const __m128i kept = _mm_cmpgt_epi32(code, keptAbove);
    const __m128i start = _mm_and_si128(kept, _mm_cmpgt_epi32(code, startAbove));
    const __m128i off = _mm_or_si128(
        _mm_or_si128(_mm_cmpgt_epi32(la, _mm_set1_epi32(5400)), _mm_cmpgt_epi32(_mm_set1_epi32(-5400), la)),
        _mm_or_si128(_mm_cmpgt_epi32(lo, _mm_set1_epi32(10800)), _mm_cmpgt_epi32(_mm_set1_epi32(-10800), lo)));
    return Bits(kept) | Bits(start) << 4 | (~Bits(off) & 0xF) << 8;
  }
  // Four 16-bit fields as 32-bit integers: two at byte offsets a0 and a1 of
  // a, two at b0 and b1 of b.
  __attribute__((target("avx2"), always_inline)) static __m128i Pick(__m128i a, __m128i b, char a0, char a1,
                                                                      char b0, char b1) {
    const __m128i fromA =
        _mm_shuffle_epi8(a, _mm_setr_epi8(a0, a0 + 1, a1, a1 + 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
    const __m128i fromB =
        _mm_shuffle_epi8(b, _mm_setr_epi8(-1, -1, -1, -1, b0, b0 + 1, b1, b1 + 1, -1, -1, -1, -1, -1, -1, -1, -1));
    return _mm_cvtepi16_epi32(_mm_or_si128(fromA, fromB));
  }
  __attribute__((target("avx2"), always_inline)) static unsigned Bits(__m128i m) {
    return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(m)));
  }
};

// Byte l of entry m is 1 where bit l of m is set: four fates at once.
constexpr std::array<uint32_t, 16> kLaneBytes = [] {
  std::array<uint32_t, 16> t{};
  for (int m = 0; m < 16; ++m)
    for (int l = 0; l < 4; ++l) t[m] |= static_cast<uint32_t>(m >> l & 1) << (8 * l);
  return t;
}();

// Four records as line vertices: each written at the next place and kept
// when drawn.
struct RecordSink {
  Projection::Fate* fate;
  bool* starts;
  LineState line;  // a copy: the vertex stores cannot change it
  __attribute__((target("avx2"), always_inline)) void Group(size_t i0, __m256d px, __m256d py, __m256d atHome,
                                                             __m256d lifts, unsigned flags) {
    const unsigned home = static_cast<unsigned>(_mm256_movemask_pd(atHome));
    const unsigned limit = static_cast<unsigned>(_mm256_movemask_pd(lifts));
    const unsigned kept = flags & 0xF, start = flags >> 4 & 0xF, onGlobe = flags >> 8;
    // Off the globe a kept record lifts; on it the projection decides.
    const unsigned drawn = kept & onGlobe & ~(home | limit);
    const unsigned lifted = kept & (~onGlobe | (limit & ~home)) & 0xF;
    static_assert(static_cast<int>(Projection::Fate::Lifts) == 1 && static_cast<int>(Projection::Fate::Drawn) == 2);
    const uint32_t fates = kLaneBytes[lifted] | kLaneBytes[drawn] << 1;
    std::memcpy(fate + i0, &fates, 4);
    std::memcpy(starts + i0, &kLaneBytes[start], 4);
    const unsigned lifting = start | lifted;
    const unsigned pens = kPens[static_cast<unsigned>(line.pen) | lifting << 1 | drawn << 5];
    const __m256d even = _mm256_unpacklo_pd(px, py), odd = _mm256_unpackhi_pd(px, py);  // x0 y0 x2 y2, x1 y1 x3 y3
    LineVertex* o = line.next;
    _mm_storeu_pd(&o->x, _mm256_castpd256_pd128(even));
    o->lift = pens & 1;
    o += drawn & 1;
    _mm_storeu_pd(&o->x, _mm256_castpd256_pd128(odd));
    o->lift = pens >> 1 & 1;
    o += drawn >> 1 & 1;
    _mm_storeu_pd(&o->x, _mm256_extractf128_pd(even, 1));
    o->lift = pens >> 2 & 1;
    o += drawn >> 2 & 1;
    _mm_storeu_pd(&o->x, _mm256_extractf128_pd(odd, 1));
    o->lift = pens >> 3 & 1;
    o += drawn >> 3;
    line.next = o;
    line.pen = pens >> 4;
    line.lifted |= lifting != 0;
  }
};

__attribute__((target("avx2"))) void BatchAvx2(const Projection::Tables& h, const int32_t* latMin,
                                               const int32_t* lonMin, size_t n, double* x, double* y,
                                               Projection::Fate* fate, double cosLimit, float maxDistK) {
  ArraySource source{latMin, lonMin};
  ArraySink sink{x, y, fate};
  const size_t i = Avx2Core(h, source, n, cosLimit, maxDistK, sink);
  BatchScalar(h, latMin + i, lonMin + i, n - i, x + i, y + i, fate + i, cosLimit, maxDistK, 0, 0);
}

__attribute__((target("avx2"))) void RecordsAvx2(const Projection::Tables& h, const int16_t* records, size_t n,
                                                 int minCode, int startCode, Projection::Fate* fate, bool* starts,
                                                 LineState& line, double cosLimit, float maxDistK) {
  RecordSource source{records, _mm_set1_epi32(minCode - 1), _mm_set1_epi32(startCode)};
  RecordSink sink{fate, starts, line};
  const size_t i = Avx2Core(h, source, n, cosLimit, maxDistK, sink);
  line = sink.line;
  RecordsScalar(h, records + 3 * i, n - i, minCode, startCode, fate + i, starts + i, line, cosLimit, maxDistK);
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

}  // namespace vornel::projection_internal

#endif
