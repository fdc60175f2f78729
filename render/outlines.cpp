// The outline layers: coastlines, islands and borders (or the one world
// outline), then states, lakes and rivers, each read from its *.pnt file.
// This is the hot path of a drawing run: hundreds of thousands of points,
// so the per-point work is the projection and the plot and nothing else.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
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

// A piece of a chunk: while printing the points drawn at all, in a row for
// the projection, each with whether the pens lift before it; else the
// records' line vertices; and the line starts that need their checkpoint
// (at the point or record that follows them).
struct Piece {
  static constexpr size_t kPoints = 1024;
  int32_t lat[kPoints], lon[kPoints];
  bool lift[kPoints];
  double x[kPoints], y[kPoints];  // while printing
  LineVertex vertex[kPoints];     // else
  bool lineStart[kPoints];
  Projection::Fate fate[kPoints];
  struct LineStart {
    size_t at;        // the point or record it comes before
    uint64_t record;  // its record number, from 1
    bool status;      // the percentage on display changes there
  };
  LineStart starts[kPoints];
};

// The whole percentage a line start shows and from which record on it can
// change: the percentage only grows with the record number, so the lround
// at every line start is skipped until a record near the next half.
struct Progress {
  double n;
  long shown = -1;
  uint64_t recheck = 0;
  double Percent(uint64_t record) const { return static_cast<double>(record) / n * 100; }
  // Whether the display changes at this line start.
  bool Changes(uint64_t record) {
    if (record < recheck) return false;
    const long now = std::lround(Percent(record));
    const bool changed = now != shown;
    shown = now;
    // Well below the next half: the rounding of Percent is far smaller.
    recheck = static_cast<uint64_t>(std::max(0.0, (static_cast<double>(shown) + 0.49) * n / 100));
    return changed;
  }
};

// A line start's checkpoint after its event pass, if any: the stop, the
// percentage. False when the run stops there.
bool Checkpoint(DrawContext& ctx, const Piece::LineStart& start, const Progress& progress, const std::string& word) {
  if (ctx.Stopped()) return false;
  if (start.status) ctx.Status(ProgressText(word, progress.Percent(start.record)));
  return true;
}

// The m points of a piece and its s checkpoints on the picture and the
// page: a point at a time.
bool DrawPrinted(DrawContext& ctx, Piece& piece, size_t m, size_t s, const Progress& progress,
                 const std::string& word) {
  MapPainter& painter = ctx.painter;
  std::optional<Projection> with = painter.Proj();  // what projected the piece
  with->ProjectMinutes(piece.lat, piece.lon, m, piece.x, piece.y, piece.fate);
  size_t from = 0;
  for (size_t t = 0; t < s; ++t) {
    const Piece::LineStart& start = piece.starts[t];
    painter.LineToProjected(piece.fate + from, piece.x + from, piece.y + from, piece.lift + from, start.at - from);
    from = start.at;
    const bool events = ctx.ProcessEvents();
    if (!Checkpoint(ctx, start, progress, word)) return false;
    // Whatever the events changed of the projection applies from this
    // line start on: the rest of the piece is projected again.
    if (events && !(painter.Proj() == *with)) {
      with = painter.Proj();
      with->ProjectMinutes(piece.lat + from, piece.lon + from, m - from, piece.x + from, piece.y + from,
                           piece.fate + from);
    }
  }
  painter.LineToProjected(piece.fate + from, piece.x + from, piece.y + from, piece.lift + from, m - from);
  return true;
}

// The same on the picture alone: the piece's n records projected straight
// into line vertices, which go to the picture in one run, or a run up to
// each line start where an event pass or a stop needs the picture drawn so
// far. lineStart(r, number) is told of every line start, record r of the
// piece, before its checkpoints are drawn; it sets s.
template <class LineStart>
bool DrawPicture(DrawContext& ctx, Piece& piece, const OutlinePoint* records, size_t n, const size_t& s, int detail,
                 LineStart&& lineStart, const Progress& progress, const std::string& word) {
  static_assert(sizeof(OutlinePoint) == 3 * sizeof(int16_t));
  const int16_t* fields = &records->Code;
  MapPainter& painter = ctx.painter;
  std::optional<Projection> with;  // what projected the piece, when events can change it
  if (ctx.TakesEvents()) with = painter.Proj();
  painter.Flush();  // its last vertex may lift the pen
  bool pen = painter.ScreenPenUp();
  Projection::LineRun run = painter.Proj().ProjectRecords(fields, n, detail, kLineStartCode, pen, piece.vertex,
                                                          piece.fate, piece.lineStart);
  if (run.lifted) painter.LiftPens();
  // The line starts eight records at a time: they are few.
  static_assert(Piece::kPoints % 8 == 0);
  for (size_t r = 0; r < n; r += 8) {
    uint64_t word8;
    std::memcpy(&word8, piece.lineStart + r, 8);
    if (n - r < 8) word8 &= (uint64_t{1} << (8 * (n - r))) - 1;  // the rest are earlier pieces'
    for (; word8 != 0; word8 &= word8 - 1) lineStart(r + std::countr_zero(word8) / 8);
  }
  size_t from = 0, done = 0;  // records and vertices drawn
  // The vertices up to a line start go to the picture; the line start
  // lifts the pens (its vertex says so).
  auto drawUpTo = [&](size_t at) {
    size_t drawn = 0;
    for (size_t i = from; i < at; ++i) drawn += static_cast<uint8_t>(piece.fate[i]) >> 1;
    painter.PlotVertices(piece.vertex + done, drawn, true);
    painter.LiftPens();
    from = at;
    done += drawn;
  };
  for (size_t t = 0; t < s; ++t) {
    const Piece::LineStart& start = piece.starts[t];
    const bool events = ctx.EventsDue();
    if (events) {
      drawUpTo(start.at);
      ctx.RunEvents();
    }
    if (ctx.Stopped()) {
      if (!events) drawUpTo(start.at);
      return false;
    }
    if (!Checkpoint(ctx, start, progress, word)) return false;
    // Whatever the events changed of the projection applies from this
    // line start on: the rest of the piece is projected again.
    if (events && !(painter.Proj() == *with)) {
      with = painter.Proj();
      pen = true;
      const Projection::LineRun rest = with->ProjectRecords(fields + 3 * from, n - from, detail, kLineStartCode, pen,
                                                            piece.vertex + done, piece.fate + from,
                                                            piece.lineStart + from);
      run.vertices = done + rest.vertices;
    }
  }
  painter.PlotVertices(piece.vertex + done, run.vertices - done, pen);
  return true;
}

// Draws one layer; false when a stop request ends the whole operation.
// The file is read a chunk at a time, so a file of any size draws in the
// memory of one chunk.
bool DrawLayer(DrawContext& ctx, const OutlineLayer& layer, std::vector<OutlinePoint>& chunk, Piece& piece) {
  if (!layer.on) return true;
  const std::string path = FindFileInFolder(ctx.folder, layer.file);
  // Outline files are optional: a missing or unreadable one is skipped.
  OutlineReader reader;
  if (path.empty() || !reader.Open(path)) return true;

  MapPainter& painter = ctx.painter;
  painter.SetForeColor(layer.color);

  // Opening a file does not lift the pen: a file that does not begin with a
  // line start joins its first point to the last point drawn before it.
  Progress progress{static_cast<double>(reader.RecordCount())};
  const int detail = layer.detailFilter ? ctx.set.OutlineDetail : INT16_MIN;
  const std::string word = layer.word;
  // With a window every line start gets its event pass; without one only a
  // line start that shows a new percentage can change anything, and the one
  // after it sees whether that asked for a stop.
  const bool everyStart = ctx.TakesEvents();
  bool checkNext = true;  // the layer's first line start checks for a stop
  chunk.resize(OutlineReader::kChunkRecords);
  uint64_t record = 0;  // records read
  bool lift = false;    // the pens lift before the next point
  while (const size_t got = reader.Read(chunk.data(), chunk.size())) {
    for (size_t k = 0; k < got;) {
      // The piece: up to kPoints records, each a point, a line start or both.
      const size_t len = std::min(got - k, Piece::kPoints);
      const OutlinePoint* p = chunk.data() + k;
      size_t s = 0;
      auto lineStart = [&](size_t at, uint64_t number) {
        const bool status = progress.Changes(number);
        if (everyStart | status | checkNext) piece.starts[s++] = {at, number, status};
        checkNext = status;
      };
      bool going;
      if (painter.Printing()) {
        // The points drawn at all, in a row.
        size_t m = 0;
        for (size_t r = 0; r < len; ++r) {
          const int code = p[r].Code;
          const bool kept = code >= detail;
          // A record off the globe (a damaged file) is no place: the line
          // breaks there.
          const bool drawn = kept & OutlinePointValid(p[r]);
          // Stored whatever the record is: the next point overwrites it.
          piece.lat[m] = p[r].LatMin;
          piece.lon[m] = p[r].LonMin;
          piece.lift[m] = lift;
          if (kept & (code > kLineStartCode)) [[unlikely]] {
            piece.lift[m] = true;
            lineStart(m, record + r + 1);
          }
          lift = (lift | kept) & !drawn;
          m += drawn;
        }
        going = DrawPrinted(ctx, piece, m, s, progress, word);
      } else {
        // The records go to the projection as they are.
        going = DrawPicture(
            ctx, piece, p, len, s, detail, [&](size_t r) { lineStart(r, record + r + 1); }, progress, word);
      }
      record += len;
      k += len;
      if (!going) return false;
    }
  }
  // A lift after the last point holds for what is drawn next.
  if (lift) painter.LiftPens();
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
  const std::unique_ptr<Piece> piece(new Piece);  // left unfilled: each piece writes what it reads
  for (const OutlineLayer& layer : layers)
    if (!DrawLayer(ctx, layer, chunk, *piece)) return;
}

}  // namespace vornel
