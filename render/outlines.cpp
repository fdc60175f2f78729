// The outline layers: coastlines, islands and borders (or the one world
// outline), then states, lakes and rivers, each read from its *.pnt file.
// This is the hot path of a drawing run: hundreds of thousands of points,
// so the per-point work is the projection and the plot and nothing else.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "io/files.h"
#include "render/layers.h"
#include "render/outline_file.h"

namespace vornel {

namespace {

struct OutlineLayer {
  const char* file;
  const char* word;  // status word
  int32_t color;
  bool on;
  bool detailFilter;
};

// Draws one layer; false when a stop request ends the whole operation.
// The file is read a chunk at a time, so a file of any size draws in the
// memory of one chunk.
bool DrawLayer(DrawContext& ctx, const OutlineLayer& layer, std::vector<OutlinePoint>& chunk) {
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
    for (size_t k = 0; k < got; ++k) {
      const OutlinePoint& p = chunk[k];
      ++i;
      if (p.Code < detail) continue;
      if (p.StartsLine()) {
        painter.StartLine();
        ctx.ProcessEvents();
        if (ctx.Stopped()) return false;
        const double percent = static_cast<double>(i) / n * 100;
        if (std::lround(percent) != shown) {
          shown = std::lround(percent);
          ctx.Status(ProgressText(word, percent));
        }
      }
      // A record off the globe (a damaged file) is no place: the line
      // breaks there.
      if (!OutlinePointValid(p)) {
        painter.LiftPens();
        continue;
      }
      painter.LineToMinutes(p.LatMin, p.LonMin);
    }
  }
  return true;
}

}  // namespace

void DrawOutlines(DrawContext& ctx) {
  const SettingsRecord& set = ctx.set;
  ctx.painter.SetForeColor(set.CoastColor);

  const bool mwdb = set.OutlineDatabase == 1;
  const OutlineLayer layers[] = {
      {"coast.pnt", "Coastlines ", set.CoastColor, mwdb, true},
      {"island.pnt", "Islands ", set.IslandColor, mwdb && IsChecked(set.ShowIslands), true},
      {"country.pnt", "Borders ", set.BorderColor, mwdb && IsChecked(set.ShowBorders), true},
      {"mapper.pnt", "Map ", set.CoastColor, !mwdb, false},
      {"state.pnt", "States ", set.StateColor, IsChecked(set.ShowStates), true},
      {"lake.pnt", "Lakes ", set.LakeColor, IsChecked(set.ShowLakes), true},
      {"river.pnt", "Rivers ", set.RiverColor, IsChecked(set.ShowRivers), true},
  };
  std::vector<OutlinePoint> chunk;  // one buffer for every layer
  for (const OutlineLayer& layer : layers)
    if (!DrawLayer(ctx, layer, chunk)) return;
}

}  // namespace vornel
