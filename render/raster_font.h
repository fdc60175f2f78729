#pragma once
// Text for the raster surface: TrueType faces through FreeType, metrics as
// the window's toolkit measures them (unhinted advances, ascent and descent
// from the face's header) and a cache of rendered glyphs.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vornel {

// Empty: the faces are found as the desktop finds them (fontconfig).
inline constexpr const char* kDefaultFontFolder = "";

// The file of a font in a font folder: "Arial" and every other name map to
// the metric-compatible Liberation Sans.
std::string FontFileName(const std::string& name, bool bold);

// The face of the map's text as fontconfig resolves "Arial" (its alias
// rules give the metric-compatible Liberation Sans): the file, empty when
// fontconfig has none, and a note when the face found is not Arial-metric
// (text then draws, but measures otherwise) or none was found. Asked once
// a process.
struct FontMatch {
  std::string file;
  std::string note;
  bool operator==(const FontMatch&) const = default;
};
const FontMatch& MatchedFont(bool bold);
// Starts the search on a thread of its own (it takes about 10 ms), for a
// program that draws soon after its start; MatchedFont waits for it.
void PrefetchMatchedFonts();

// One rendered glyph: 8-bit coverage, `left`/`top` from the pen position
// on the baseline (top up, as FreeType gives it).
struct RasterGlyph {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> coverage;
};

class RasterFonts {
 public:
  // `folder`: the folder of the Liberation Sans files; empty: fontconfig.
  explicit RasterFonts(std::string folder = kDefaultFontFolder);
  ~RasterFonts();
  RasterFonts(const RasterFonts&) = delete;
  RasterFonts& operator=(const RasterFonts&) = delete;

  // Chooses the font for the next measures and glyphs. The pixel size is
  // whole, as the toolkit rounds it. False (with Error()) when the font
  // file cannot be used; text then measures 0 and draws nothing.
  bool Select(const std::string& name, int pixelSize, bool bold);
  const std::string& Error() const { return error_; }

  // In pixels, rounded to 1/64 as the toolkit does.
  double Ascent() const;
  double Descent() const;
  double Height() const { return Ascent() + Descent(); }
  double Advance(const std::string& utf8);

  // Calls draw(glyph, x, y) for each glyph of `utf8` written with its pen
  // starting at x (fractional; glyphs are placed on quarter pixels) on
  // the baseline y; (x, y) there is the glyph bitmap's top-left pixel.
  template <class Draw>
  void Render(const std::string& utf8, double x, int baseline, Draw&& draw) {
    if (!face_) return;
    int64_t pen = int64_t(x * 64 + (x < 0 ? -0.5 : 0.5));  // 26.6
    uint32_t prev = 0;
    for (uint32_t cp : Decode(utf8)) {
      const Metrics& m = MetricsFor(cp);
      pen += Kerning(prev, m.index);
      prev = m.index;
      const RasterGlyph& g = GlyphFor(cp, m.index, int(pen & 63) >> 4);
      if (!g.coverage.empty()) draw(g, int(pen >> 6) + g.left, baseline - g.top);
      pen += m.advance;
    }
  }

  // Code points of UTF-8 text; a malformed byte gives U+FFFD.
  static std::vector<uint32_t> Decode(const std::string& utf8);

 private:
  // What measuring a code point needs: no glyph is rendered for it.
  struct Metrics {
    uint32_t index = 0;   // in the face
    int64_t advance = 0;  // 26.6, unhinted
  };
  struct Face;
  struct Size;
  const Metrics& MetricsFor(uint32_t cp);
  // The glyph rendered at a quarter-pixel offset, once.
  const RasterGlyph& GlyphFor(uint32_t cp, uint32_t index, int quarter);
  // 26.6 adjustment between two glyphs of the face (its kerning table).
  int64_t Kerning(uint32_t left, uint32_t right) const;
  Face* OpenFace(const std::string& path);

  std::string folder_;
  std::string error_;
  void* library_ = nullptr;  // FT_Library, made on first use
  std::unordered_map<std::string, std::unique_ptr<Face>> faces_;
  std::unordered_map<uint64_t, std::unique_ptr<Size>> sizes_;
  Face* face_ = nullptr;
  Size* size_ = nullptr;
};

}  // namespace vornel
