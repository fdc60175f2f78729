// The outline layers: coastlines, islands and borders (or the one world
// outline), then states, lakes and rivers, each read from its *.pnt file.
// This is the hot path of a drawing run: hundreds of thousands of points,
// so the per-point work is the projection and the plot and nothing else.
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/files.h"
#include "render/layers.h"
#include "render/outline_file.h"
#include "settings/map_options.h"

namespace vornel {

namespace {

struct OutlineLayer {
  const char* file;
  const char* word;  // status word
  int32_t color;
  bool on;
  bool detailFilter;
};

// The points of a chunk projected ahead of drawing, a piece at a time.
struct Ahead {
  static constexpr size_t kPiece = 1024;
  int32_t lat[kPiece], lon[kPiece];
  double x[kPiece], y[kPiece];
  Projection::Fate fate[kPiece];
  size_t count = 0, next = 0;  // points in the piece, the next one drawn
  std::optional<Projection> with;  // what projected them
};

// Draws one layer; false when a stop request ends the whole operation.
// The file is read a chunk at a time, so a file of any size draws in the
// memory of one chunk.
bool DrawLayer(DrawContext& ctx, const OutlineLayer& layer, std::vector<OutlinePoint>& chunk, Ahead& ahead) {
  if (!layer.on) return true;
  const std::string path = FindFileInFolder(ctx.folder, layer.file);
  // Outline files are optional: a missing or unreadable one is skipped.
  OutlineReader reader;
  if (path.empty() || !reader.Open(path)) return true;

  MapPainter& painter = ctx.painter;
  painter.SetForeColor(layer.color);

  // Opening a file does not lift the pen: a file that does not begin with a
  // line start joins its first point to the last point drawn before it.
  const double n = static_cast<double>(reader.RecordCount());
  const int detail = layer.detailFilter ? ctx.set.OutlineDetail : INT16_MIN;
  const std::string word = layer.word;
  long shown = -1;  // whole percentage on display
  chunk.resize(OutlineReader::kChunkRecords);
  uint64_t i = 0;  // records read, the current one included
  while (size_t got = reader.Read(chunk.data(), chunk.size())) {
    ahead.count = ahead.next = 0;
    for (size_t k = 0; k < got; ++k) {
      const OutlinePoint& p = chunk[k];
      ++i;
      if (p.Code < detail) continue;
      if (p.StartsLine()) {
        painter.StartLine();
        const bool events = ctx.ProcessEvents();
        if (ctx.Stopped()) return false;
        const double percent = static_cast<double>(i) / n * 100;
        if (std::lround(percent) != shown) {
          shown = std::lround(percent);
          ctx.Status(ProgressText(word, percent));
        }
        // Whatever the events changed of the projection applies from this
        // point on: the rest of the piece is projected again.
        if (events && ahead.with && !(painter.Proj() == *ahead.with)) ahead.count = ahead.next = 0;
      }
      // A record off the globe (a damaged file) is no place: the line
      // breaks there.
      if (!OutlinePointValid(p)) {
        painter.LiftPens();
        continue;
      }
      if (ahead.next == ahead.count) {
        // The points this one on that are drawn at all, projected in one go.
        size_t m = 0;
        for (size_t r = k; r < got && m < Ahead::kPiece; ++r) {
          const OutlinePoint& q = chunk[r];
          if (q.Code < detail || !OutlinePointValid(q)) continue;
          ahead.lat[m] = q.LatMin;
          ahead.lon[m] = q.LonMin;
          ++m;
        }
        ahead.with = painter.Proj();
        ahead.with->ProjectMinutes(ahead.lat, ahead.lon, m, ahead.x, ahead.y, ahead.fate);
        ahead.count = m;
        ahead.next = 0;
      }
      const size_t j = ahead.next++;
      painter.LineToProjected(ahead.fate[j], ahead.x[j], ahead.y[j]);
    }
  }
  return true;
}

}  // namespace

void DrawOutlines(DrawContext& ctx) {
  const SettingsRecord& set = ctx.set;
  ctx.painter.SetForeColor(set.CoastColor);

  const Layers on = Options(set).layers;
  const OutlineLayer layers[] = {
      {"coast.pnt", "Coastlines ", set.CoastColor, on.mwdb, true},
      {"island.pnt", "Islands ", set.IslandColor, on.mwdb && on.islands, true},
      {"country.pnt", "Borders ", set.BorderColor, on.mwdb && on.borders, true},
      {"mapper.pnt", "Map ", set.CoastColor, !on.mwdb, false},
      {"state.pnt", "States ", set.StateColor, on.states, true},
      {"lake.pnt", "Lakes ", set.LakeColor, on.lakes, true},
      {"river.pnt", "Rivers ", set.RiverColor, on.rivers, true},
  };
  // One set of buffers for every layer.
  std::vector<OutlinePoint> chunk;
  const auto ahead = std::make_unique<Ahead>();
  for (const OutlineLayer& layer : layers)
    if (!DrawLayer(ctx, layer, chunk, *ahead)) return;
}

}  // namespace vornel
