#include "render/raster_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_SIZES_H

#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "machine/processors.h"
#include "render/font_match_cache.h"

namespace vornel {

namespace {
// Labels use a handful of sizes; a size set-up beyond these is a mistake.
constexpr int kMaxPixelSize = 512;
constexpr size_t kMaxSizes = 64;
FT_Library Lib(void* p) { return static_cast<FT_Library>(p); }
}  // namespace

struct RasterFonts::Face {
  FT_Face face = nullptr;
  ~Face() {
    if (face) FT_Done_Face(face);
  }
};

struct RasterFonts::Size {
  FT_Size size = nullptr;
  FT_Face face = nullptr;
  int64_t ascent = 0, descent = 0;  // 26.6
  int pixels = 0;
  std::unordered_map<uint32_t, Metrics> metrics;   // by code point
  std::unordered_map<uint32_t, RasterGlyph> glyphs;  // code point * 4 + quarter
  // Each glyph's hinted outline, loaded once for all its quarter offsets
  // (null: it could not be loaded).
  std::unordered_map<uint32_t, FT_Glyph> hinted;  // by glyph index
  Size() = default;
  Size(const Size&) = delete;
  Size& operator=(const Size&) = delete;
  ~Size() {
    for (auto& [index, glyph] : hinted)
      if (glyph) FT_Done_Glyph(glyph);
  }
};

std::string FontFileName(const std::string& name, bool bold) {
  (void)name;  // Arial and anything else: the one sans face installed with the program
  return bold ? "LiberationSans-Bold.ttf" : "LiberationSans-Regular.ttf";
}

namespace {

// The families whose faces share Arial's metrics.
bool ArialMetric(const std::string& family) {
  return family == "Arial" || family == "Liberation Sans" || family == "Arimo";
}

FontMatch Match(FcConfig* config, bool bold) {
  FontMatch m;
  FcPattern* want = FcPatternCreate();
  FcPatternAddString(want, FC_FAMILY, reinterpret_cast<const FcChar8*>("Arial"));
  FcPatternAddInteger(want, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(want, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddBool(want, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(config, want, FcMatchPattern);
  FcDefaultSubstitute(want);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(config, want, &result);
  FcChar8* file = nullptr;
  FcChar8* family = nullptr;
  FcBool scalable = FcFalse;
  if (found && FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file && *file &&
      FcPatternGetBool(found, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable) {
    m.file = reinterpret_cast<const char*>(file);
    if (FcPatternGetString(found, FC_FAMILY, 0, &family) == FcResultMatch && family &&
        !ArialMetric(reinterpret_cast<const char*>(family)))
      m.note = std::string("the map's text is drawn in ") + reinterpret_cast<const char*>(family) +
               ", which measures otherwise than Arial (install the Debian package fonts-liberation)";
  } else {
    m.note = "no font for the map's text: fontconfig finds no face for Arial "
             "(install the Debian package fonts-liberation)";
  }
  if (found) FcPatternDestroy(found);
  FcPatternDestroy(want);
  return m;
}

// The paths of a list fontconfig gives.
void AddPaths(FcStrList* list, std::vector<std::string>& paths) {
  if (!list) return;
  while (FcChar8* s = FcStrListNext(list)) paths.emplace_back(reinterpret_cast<const char*>(s));
  FcStrListDone(list);
}

// Everything fontconfig's answer depends on beyond the environment: the
// configuration files it read and their folders (a file added beside them
// shows there), the user's configuration files that it would read if they
// were there, and its font and cache folders.
void AddWatched(FcConfig* config, std::vector<std::string>& watched) {
  std::vector<std::string> files;
  AddPaths(FcConfigGetConfigFiles(config), files);
  for (const std::string& f : files) {
    watched.push_back(f);
    if (const size_t slash = f.rfind('/'); slash != std::string::npos && slash > 0) watched.push_back(f.substr(0, slash));
  }
  const char* home = std::getenv("HOME");
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const std::string homeDir = home && home[0] == '/' ? home : "";
  const std::string configDir = xdg && xdg[0] == '/' ? xdg : homeDir.empty() ? "" : homeDir + "/.config";
  if (!configDir.empty())
    for (const char* name : {"/fontconfig", "/fontconfig/fonts.conf", "/fontconfig/conf.d"})
      watched.push_back(configDir + name);
  if (!homeDir.empty())
    for (const char* name : {"/.fonts.conf", "/.fonts.conf.d"}) watched.push_back(homeDir + name);
  AddPaths(FcConfigGetFontDirs(config), watched);
  AddPaths(FcConfigGetCacheDirs(config), watched);
}

FontMatches MatchBoth(std::vector<std::string>& watched) {
  FontMatches both;
  // The process's configuration, read now unless the window's toolkit has
  // read it already.
  FcConfig* config = FcConfigReference(nullptr);
  if (!config) {
    both.regular.note = both.bold.note = "no font for the map's text: fontconfig could not read its configuration";
    return both;
  }
  both.regular = Match(config, false);
  both.bold = Match(config, true);
  AddWatched(config, watched);
  FcConfigDestroy(config);
  return both;
}

// The faces as the user's record of an earlier run has them while nothing
// they depend on changed, else as fontconfig finds them now.
FontMatches FindBoth() { return CachedFontMatches(FontCachePath(), FcGetVersion(), MatchBoth); }

}  // namespace

namespace {
// The regular face opened, and the hinter's metrics of it set up (a library
// start, the face's tables and the blue zones: most of a millisecond the
// first text would wait for), for the first RasterFonts that opens that file.
struct OpenedFace {
  std::mutex mu;
  std::string path;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

void OpenRegularFace(const std::string& path, OpenedFace& into) {
  if (path.empty()) return;
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return;
  FT_Face face = nullptr;
  if (FT_New_Face(lib, path.c_str(), 0, &face) != 0 || !face || !FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
    FT_Done_FreeType(lib);
    return;
  }
  // Any glyph of the Latin script sets the metrics up; they do not depend
  // on the size, so every glyph comes out as from a face opened later.
  if (FT_Set_Pixel_Sizes(face, 0, 16) == 0) (void)FT_Load_Glyph(face, FT_Get_Char_Index(face, '0'), FT_LOAD_TARGET_LIGHT);
  std::lock_guard<std::mutex> lock(into.mu);
  into.path = path;
  into.library = lib;
  into.face = face;
}

// Reading fontconfig's configuration takes about 10 ms: the search runs on
// a thread of its own from the first ask on (here, when no thread is to be
// had), then opens the regular face; the program's end waits for it.
struct Search {
  std::shared_future<FontMatches> matches;
  OpenedFace opened;
  std::thread thread;
  Search() {
    auto task = std::make_shared<std::packaged_task<FontMatches()>>([this] {
      FontMatches both = FindBoth();
      OpenRegularFace(both.regular.file, opened);
      return both;
    });
    matches = task->get_future().share();
    try {
      thread = StartThread([task] { (*task)(); });
    } catch (const std::system_error&) {
      (*task)();
    }
  }
  ~Search() {
    if (thread.joinable()) thread.join();
    if (opened.face) FT_Done_Face(opened.face);
    if (opened.library) FT_Done_FreeType(opened.library);
  }
};

Search& TheSearch() {
  static Search search;
  return search;
}

const std::shared_future<FontMatches>& Matches() { return TheSearch().matches; }
}  // namespace

void PrefetchMatchedFonts() { (void)Matches(); }

const FontMatch& MatchedFont(bool bold) {
  const FontMatches& both = Matches().get();
  return bold ? both.bold : both.regular;
}

RasterFonts::RasterFonts(std::string folder) : folder_(std::move(folder)) {
  if (folder_.empty()) PrefetchMatchedFonts();
}

RasterFonts::~RasterFonts() {
  sizes_.clear();  // sizes belong to faces, faces to the library
  faces_.clear();
  if (library_) FT_Done_FreeType(Lib(library_));
}

RasterFonts::Face* RasterFonts::OpenFace(const std::string& path) {
  auto it = faces_.find(path);
  if (it != faces_.end()) return it->second.get();
  if (!library_ && folder_.empty()) {
    // The face the search opened, once.
    OpenedFace& opened = TheSearch().opened;
    std::lock_guard<std::mutex> lock(opened.mu);
    if (opened.face && opened.path == path) {
      library_ = opened.library;
      auto f = std::make_unique<Face>();
      f->face = opened.face;
      opened.library = nullptr;
      opened.face = nullptr;
      return faces_.emplace(path, std::move(f)).first->second.get();
    }
  }
  if (!library_) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
      error_ = "the font library could not be started";
      return nullptr;
    }
    library_ = lib;
  }
  auto f = std::make_unique<Face>();
  if (FT_New_Face(Lib(library_), path.c_str(), 0, &f->face) != 0 || !f->face || !FT_IS_SCALABLE(f->face) ||
      f->face->units_per_EM == 0) {
    f->face = nullptr;
    error_ = "cannot use the font file " + path + " (Debian package fonts-liberation)";
    faces_.emplace(path, nullptr);
    return nullptr;
  }
  return faces_.emplace(path, std::move(f)).first->second.get();
}

bool RasterFonts::Select(const std::string& name, int pixelSize, bool bold) {
  pixelSize = pixelSize < 1 ? 1 : pixelSize > kMaxPixelSize ? kMaxPixelSize : pixelSize;
  face_ = nullptr;
  size_ = nullptr;
  std::string path;
  if (folder_.empty()) {
    const FontMatch& m = MatchedFont(bold);
    if (!m.note.empty()) error_ = m.note;
    if (m.file.empty()) return false;
    path = m.file;
  } else {
    path = folder_ + "/" + FontFileName(name, bold);
  }
  Face* f = OpenFace(path);
  if (!f || !f->face) return false;
  const uint64_t key = (uint64_t(reinterpret_cast<uintptr_t>(f)) << 12) ^ uint64_t(pixelSize);
  auto it = sizes_.find(key);
  if (it == sizes_.end()) {
    if (sizes_.size() >= kMaxSizes) sizes_.clear();
    auto s = std::make_unique<Size>();
    s->face = f->face;
    s->pixels = pixelSize;
    if (FT_New_Size(f->face, &s->size) != 0 || FT_Activate_Size(s->size) != 0 ||
        FT_Set_Pixel_Sizes(f->face, 0, FT_UInt(pixelSize)) != 0) {
      error_ = "the font cannot be set to " + std::to_string(pixelSize) + " pixels";
      return false;
    }
    // Ascent and descent from the face's header, scaled and rounded to
    // 1/64 pixel, not FreeType's whole-pixel line metrics.
    const double scale = double(pixelSize) / f->face->units_per_EM;
    s->ascent = std::llround(f->face->ascender * scale * 64);
    s->descent = std::llround(-f->face->descender * scale * 64);
    it = sizes_.emplace(key, std::move(s)).first;
  }
  face_ = f;
  size_ = it->second.get();
  return true;
}

double RasterFonts::Ascent() const { return size_ ? size_->ascent / 64.0 : 0; }
double RasterFonts::Descent() const { return size_ ? size_->descent / 64.0 : 0; }

double RasterFonts::Advance(const std::string& utf8) {
  if (!size_) return 0;
  int64_t sum = 0;
  uint32_t prev = 0;
  for (uint32_t cp : Decode(utf8)) {
    const Metrics& m = MetricsFor(cp);
    sum += Kerning(prev, m.index) + m.advance;
    prev = m.index;
  }
  return sum / 64.0;
}

int64_t RasterFonts::Kerning(uint32_t left, uint32_t right) const {
  if (!left || !right || !size_ || !FT_HAS_KERNING(size_->face)) return 0;
  FT_Vector k{};
  if (FT_Get_Kerning(size_->face, left, right, FT_KERNING_UNSCALED, &k) != 0 || k.x == 0) return 0;
  // Scaled from font units and rounded to 1/64, as the toolkit does.
  return int64_t(std::floor(double(k.x) * size_->pixels * 64 / size_->face->units_per_EM + 0.5));
}

const RasterFonts::Metrics& RasterFonts::MetricsFor(uint32_t cp) {
  auto it = size_->metrics.find(cp);
  if (it != size_->metrics.end()) return it->second;
  Metrics m;
  FT_Activate_Size(size_->size);
  m.index = FT_Get_Char_Index(size_->face, cp);
  // The advance unhinted, as the toolkit measures text: the face's own
  // advance scaled to the size, the very figure a loaded glyph's linear
  // advance gives, without loading the glyph.
  FT_Fixed advance = 0;
  if (FT_Get_Advance(size_->face, m.index, FT_LOAD_NO_HINTING, &advance) == 0)
    m.advance = advance >> 10;  // 16.16 to 26.6, cut like the toolkit
  return size_->metrics.emplace(cp, m).first->second;
}

const RasterGlyph& RasterFonts::GlyphFor(uint32_t cp, uint32_t index, int quarter) {
  const uint32_t key = cp * 4 + uint32_t(quarter);
  auto it = size_->glyphs.find(key);
  if (it != size_->glyphs.end()) return it->second;
  RasterGlyph g;
  auto [hinted, fresh] = size_->hinted.try_emplace(index, nullptr);
  if (fresh) {
    FT_Face face = size_->face;
    FT_Activate_Size(size_->size);
    // The outline with light, vertical-only hinting, so stems stay crisp
    // across the baseline while glyphs sit on quarter pixels.
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_LIGHT) == 0 && FT_Get_Glyph(face->glyph, &hinted->second) != 0)
      hinted->second = nullptr;
  }
  FT_Glyph shifted = nullptr;
  if (hinted->second && FT_Glyph_Copy(hinted->second, &shifted) == 0) {
    if (shifted->format == FT_GLYPH_FORMAT_OUTLINE) {
      FT_Vector delta{quarter * 16, 0};
      FT_Glyph_Transform(shifted, nullptr, &delta);
    }
    if (FT_Glyph_To_Bitmap(&shifted, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
      const auto* bitmap = reinterpret_cast<const FT_BitmapGlyphRec*>(shifted);
      const FT_Bitmap& b = bitmap->bitmap;
      if (b.pixel_mode == FT_PIXEL_MODE_GRAY) {
        g.left = bitmap->left;
        g.top = bitmap->top;
        g.width = int(b.width);
        g.height = int(b.rows);
        g.coverage.resize(size_t(b.width) * b.rows);
        for (unsigned r = 0; r < b.rows; ++r)
          for (unsigned c = 0; c < b.width; ++c) g.coverage[size_t(r) * b.width + c] = b.buffer[r * b.pitch + int(c)];
      }
    }
    FT_Done_Glyph(shifted);
  }
  return size_->glyphs.emplace(key, std::move(g)).first->second;
}

std::vector<uint32_t> RasterFonts::Decode(const std::string& utf8) {
  std::vector<uint32_t> out;
  out.reserve(utf8.size());
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  for (size_t i = 0; i < n;) {
    const unsigned c = s[i];
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    bool ok = len > 0 && i + size_t(len) <= n;
    for (int k = 1; ok && k < len; ++k) {
      ok = (s[i + size_t(k)] & 0xC0) == 0x80;
      cp = (cp << 6) | (s[i + size_t(k)] & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += size_t(len);
  }
  return out;
}

}  // namespace vornel
