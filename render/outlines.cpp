// The outline layers: coastlines, islands and borders (or the one world
// outline), then states, lakes and rivers, each read from its *.pnt file.
// This is the hot path of a drawing run: hundreds of thousands of points,
// so the per-point work is the projection and the plot and nothing else.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "geo/projection.h"
#include "render/layers.h"
#include "render/outline_file.h"
#include "render/primitives.h"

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
bool DrawLayer(DrawContext& ctx, const OutlineLayer& layer, std::vector<OutlinePoint>& points,
               std::vector<PlotPoint>& queue) {
  if (!layer.on) return true;
  const std::string path = FindFileInFolder(ctx.folder, layer.file);
  // Outline files are optional: a missing or unreadable one is skipped.
  if (path.empty() || !ReadOutlineFile(path, points)) return true;

  MapState& s = ctx.s;
  Surface* page = ctx.Page();
  ctx.screen.SetForeColor(layer.color);
  if (page) page->SetForeColor(layer.color);

  // Opening a file does not lift the pen: a file that does not begin with a
  // line start joins its first point to the last point drawn before it.
  const size_t n = points.size();
  const int detail = layer.detailFilter ? s.Settings.OutlineDetail : INT16_MIN;
  const std::string word = layer.word;
  long shown = -1;  // whole percentage on display
  bool stopped = false;
  // On the picture alone a line's points go to the surface in one call. A
  // queued point takes the pen state the projection left as its lift and
  // lowers s.PenUp; after the call s.PenUp is what plotting each point in
  // turn would have left.
  auto flushQueue = [&] {
    if (queue.empty()) return;
    int pen = 0;
    ctx.screen.PlotRun(queue.data(), queue.size(), pen);
    if (pen == 1) s.PenUp = 1;
    queue.clear();
  };
  for (size_t i = 1; i <= n; ++i) {
    const OutlinePoint& p = points[i - 1];
    if (p.Code < detail) continue;
    if (p.StartsLine()) {
      flushQueue();
      StartLine(s);
      ctx.ProcessEvents();
      if (s.StopDraw) {
        stopped = true;
        break;
      }
      const double percent = static_cast<double>(i) / static_cast<double>(n) * 100;
      if (std::lround(percent) != shown) {
        shown = std::lround(percent);
        ctx.Status(ProgressText(word, percent));
      }
    }
    int flag = 0;
    ProjectMinutes(s, p.LatMin, p.LonMin, flag);
    if (flag < 900) {
      if (page) {
        PlotScreen(ctx);
        PlotPrinter(ctx);
      } else {
        queue.push_back({s.ProjX, s.ProjY, s.PenUp == 1});
        s.PenUp = 0;
      }
    }
  }
  flushQueue();
  return !stopped;
}

}  // namespace

void DrawOutlines(DrawContext& ctx) {
  const SettingsRecord& set = ctx.s.Settings;
  ctx.screen.SetForeColor(set.CoastColor);
  if (Surface* page = ctx.Page()) page->SetForeColor(set.CoastColor);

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
  std::vector<OutlinePoint> points;  // buffers for every layer
  std::vector<PlotPoint> queue;
  for (const OutlineLayer& layer : layers)
    if (!DrawLayer(ctx, layer, points, queue)) return;
}

}  // namespace vornel
