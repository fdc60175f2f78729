// The outline layers: coastlines, islands and borders (or the one world
// outline), then states, lakes and rivers, each read from its *.pnt file.
// This is the hot path of a drawing run: hundreds of thousands of points,
// so the per-point work is the projection and the plot and nothing else.
#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "io/files.h"
#include "machine/processors.h"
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

// A piece's records projected into the picture's line vertices: each
// record's fate and whether it starts a line, how many vertices, whether a
// record lifted the pens, and the pen after the records; and the picture's
// tracing of the vertices, when it was done ahead.
struct ProjectedPiece {
  static constexpr size_t kPoints = RunTracer::kMaxRun;
  LineVertex vertex[kPoints];
  Projection::Fate fate[kPoints];
  bool lineStart[kPoints];
  Projection::LineRun run;
  bool pen;
  const TracedRun* traced;
};

// ProjectRecords on n records with the pen `pen` before them.
void ProjectPiece(const Projection& proj, const OutlinePoint* records, size_t n, int detail, bool pen,
                  ProjectedPiece& out) {
  static_assert(sizeof(OutlinePoint) == 3 * sizeof(int16_t));
  out.pen = pen;
  out.traced = nullptr;
  out.run = proj.ProjectRecords(&records->Code, n, detail, kLineStartCode, out.pen, out.vertex, out.fate,
                                out.lineStart);
}

// A piece of a chunk: while printing the points drawn at all, in a row for
// the projection, each with whether the pens lift before it; else the
// records projected by the caller itself; and the line starts that need
// their checkpoint (at the point or record that follows them).
struct Piece {
  static constexpr size_t kPoints = ProjectedPiece::kPoints;
  int32_t lat[kPoints], lon[kPoints];
  bool lift[kPoints];
  double x[kPoints], y[kPoints];  // while printing
  Projection::Fate fate[kPoints];
  ProjectedPiece own;  // else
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
// into line vertices (by the caller, or ahead of it), which go to the
// picture in one run, or a run up to each line start where an event pass
// or a stop needs the picture drawn so far. lineStart(r, number) is told of
// every line start, record r of the piece, before its checkpoints are
// drawn; it sets s.
template <class LineStart>
bool DrawPicture(DrawContext& ctx, Piece& piece, const OutlinePoint* records, size_t n, ProjectedPiece* ahead,
                 const size_t& s, int detail, LineStart&& lineStart, const Progress& progress,
                 const std::string& word) {
  const int16_t* fields = &records->Code;
  MapPainter& painter = ctx.painter;
  std::optional<Projection> with;  // what projected the piece, when events can change it
  if (ctx.TakesEvents()) with = painter.Proj();
  painter.Flush();  // its last vertex may lift the pen
  const bool penBefore = painter.ScreenPenUp();
  ProjectedPiece& out = ahead ? *ahead : piece.own;
  if (ahead) {
    // Projected with the pen down before the piece: the pen it comes in
    // with holds up to its first vertex, or past the piece if it has none.
    if (out.run.vertices > 0) {
      out.vertex[0].lift |= penBefore;
    } else {
      out.pen |= penBefore;
    }
  } else {
    ProjectPiece(painter.Proj(), records, n, detail, penBefore, out);
  }
  bool& pen = out.pen;
  Projection::LineRun& run = out.run;
  if (run.lifted) painter.LiftPens();
  // The line starts eight records at a time: they are few.
  static_assert(Piece::kPoints % 8 == 0);
  for (size_t r = 0; r < n; r += 8) {
    uint64_t word8;
    std::memcpy(&word8, out.lineStart + r, 8);
    if (n - r < 8) word8 &= (uint64_t{1} << (8 * (n - r))) - 1;  // the rest are earlier pieces'
    for (; word8 != 0; word8 &= word8 - 1) lineStart(r + std::countr_zero(word8) / 8);
  }
  size_t from = 0, done = 0;  // records and vertices drawn
  bool whole = true;          // the vertices go to the picture in one run
  // The vertices up to a line start go to the picture; the line start
  // lifts the pens (its vertex says so).
  auto drawUpTo = [&](size_t at) {
    whole = false;
    size_t drawn = 0;
    for (size_t i = from; i < at; ++i) drawn += static_cast<uint8_t>(out.fate[i]) >> 1;
    painter.PlotVertices(out.vertex + done, drawn, true);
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
                                                            out.vertex + done, out.fate + from,
                                                            out.lineStart + from);
      run.vertices = done + rest.vertices;
    }
  }
  if (whole && out.traced) {
    painter.PlotVertices(out.vertex, run.vertices, *out.traced, pen);
  } else {
    painter.PlotVertices(out.vertex + done, run.vertices - done, pen);
  }
  return true;
}

// Outline records read ahead of the caller on a thread of its own, into a
// small ring of pieces: the layers' files in the caller's order, each cut
// into pieces where the caller would cut it. The thread reads while a chunk
// fits in the ring and otherwise projects the oldest piece no one has
// taken; the caller projects a piece itself when it comes to one that is
// not projected yet, so that it never waits for a projection (while the
// thread is busy with the caller's next piece, the caller projects a later
// one; if the thread is still at it after a spin, the caller makes its own
// copy). Every piece is
// projected with the thread's copy of the projection and the pen down
// before it (the caller lays its own pen over it), and drawn as projected
// only while the caller's projection is still that one; otherwise the
// caller projects its records again. With a tracer of the picture's the
// thread also traces the vertices it projected, each piece as going on
// from the one it traced before (the picture queues what of that holds).
class Ahead {
 public:
  struct File {
    const char* name;
    int detail;
  };
  struct Slot {
    enum class Kind : uint8_t { File, Records, End, Failed };
    // A piece's records are read, being projected by the thread, taken by
    // the caller, or projected (every other kind is ready at once).
    enum State : uint8_t { kRead, kProjecting, kTaken, kProjected };
    Kind kind;
    std::atomic<uint8_t> state;
    bool open;       // File: the layer's file was found and opened
    uint64_t count;  // File: its records
    int detail;      // Records: the layer's detail level
    size_t n;        // Records: how many
    OutlinePoint records[Piece::kPoints];
    ProjectedPiece projected;
    std::unique_ptr<TracedRun> traced;  // the thread's, made at its first use
  };

  // Starts the thread; throws std::system_error when there is none.
  Ahead(const Projection& proj, std::unique_ptr<RunTracer> tracer, std::string folder, std::vector<File> files)
      : proj_(proj),
        tracer_(std::move(tracer)),
        folder_(std::move(folder)),
        files_(std::move(files)),
        slots_(new Slot[kSlots]) {
    thread_ = StartThread([this] { Work(); });
  }
  ~Ahead() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      cancel_.store(true);
    }
    wake_.notify_all();
    thread_.join();
  }
  Ahead(const Ahead&) = delete;
  Ahead& operator=(const Ahead&) = delete;

  const Projection& Proj() const { return proj_; }

  // The caller's next slot, and (for records) their projection.
  Slot& Next(ProjectedPiece*& projected) {
    const uint64_t c = consumed_.load(std::memory_order_relaxed);
    if (produced_.load() == c) {
      // The thread reads far ahead: a short spin spares a sleep when it is
      // just finishing a projection.
      for (int i = 0; i < kSpins && produced_.load() == c; ++i) _mm_pause();
      if (produced_.load() == c) {
        std::unique_lock<std::mutex> lock(mu_);
        callerSleeps_.store(true);
        wake_.wait(lock, [&] { return produced_.load() != c; });
        callerSleeps_.store(false);
      }
    }
    Slot& slot = slots_[c % kSlots];
    if (slot.kind == Slot::Kind::Failed) std::rethrow_exception(failure_);
    projected = &slot.projected;
    if (slot.kind != Slot::Kind::Records) return slot;
    uint8_t state = slot.state.load();
    if (state == Slot::kRead && slot.state.compare_exchange_strong(state, Slot::kTaken)) {
      ProjectPiece(proj_, slot.records, slot.n, slot.detail, false, slot.projected);
    } else if (state == Slot::kProjecting) {
      // Rather than wait for the thread, the caller projects pieces after
      // it for later meanwhile.
      for (int i = 0; i < kProjectionSpins && slot.state.load() == Slot::kProjecting;)
        if (!ProjectAfter(c + 1)) _mm_pause(), ++i;
      if (slot.state.load() == Slot::kProjecting) {
        ProjectPiece(proj_, slot.records, slot.n, slot.detail, false, own_);
        projected = &own_;
      }
    }
    return slot;
  }
  // The caller is done with the slot Next gave it.
  void Done() {
    const uint64_t c = consumed_.load(std::memory_order_relaxed) + 1;
    consumed_.store(c);
    if (workerSleeps_.load() && Room(c) >= kReadRoom) {
      std::lock_guard<std::mutex> lock(mu_);
      wake_.notify_all();
    }
  }

 private:
  static constexpr uint64_t kSlots = 32;
  // A chunk's pieces, and the end of its file and the next file's head.
  static constexpr uint64_t kReadRoom = OutlineReader::kChunkRecords / Piece::kPoints + 2;
  static_assert(kSlots >= 2 * kReadRoom);
  static constexpr int kSpins = 8000;            // about 0.2 ms of pauses
  static constexpr int kProjectionSpins = 2000;  // about a piece's projection
  static constexpr uint64_t kAfterSlots = 8;     // looked at for a piece to project after the next

  uint64_t Room(uint64_t consumed) const {
    return kSlots - (produced_.load(std::memory_order_relaxed) - consumed);
  }

  // Puts the next slot in the ring (the caller has left room for it).
  Slot& Free() { return slots_[produced_.load(std::memory_order_relaxed) % kSlots]; }
  void Publish(Slot& slot, Slot::Kind kind) {
    slot.kind = kind;
    slot.state.store(kind == Slot::Kind::Records ? Slot::kRead : Slot::kProjected, std::memory_order_relaxed);
    produced_.store(produced_.load(std::memory_order_relaxed) + 1);
    if (callerSleeps_.load()) {
      std::lock_guard<std::mutex> lock(mu_);
      wake_.notify_all();
    }
  }

  // The caller's: projects the first piece from ring position `from` on
  // that no one has taken, if one is read; false when there is none.
  bool ProjectAfter(uint64_t from) {
    const uint64_t produced = produced_.load();
    for (uint64_t k = from; k < produced && k < from + kAfterSlots; ++k) {
      Slot& slot = slots_[k % kSlots];
      uint8_t state = Slot::kRead;
      if (slot.kind != Slot::Kind::Records || !slot.state.compare_exchange_strong(state, Slot::kTaken)) continue;
      ProjectPiece(proj_, slot.records, slot.n, slot.detail, false, slot.projected);
      slot.state.store(Slot::kProjected, std::memory_order_release);
      return true;
    }
    return false;
  }

  // Projects the oldest piece in the ring no one has taken; false when
  // there is none.
  bool ProjectOldest() {
    oldest_ = std::max(oldest_, consumed_.load(std::memory_order_acquire));
    while (oldest_ < produced_.load(std::memory_order_relaxed)) {
      Slot& slot = slots_[oldest_++ % kSlots];
      uint8_t state = Slot::kRead;
      if (slot.kind != Slot::Kind::Records || !slot.state.compare_exchange_strong(state, Slot::kProjecting)) continue;
      ProjectPiece(proj_, slot.records, slot.n, slot.detail, false, slot.projected);
      if (tracer_) Trace(slot);
      slot.state.store(Slot::kProjected, std::memory_order_release);
      return true;
    }
    return false;
  }

  void Work() {
    try {
      std::vector<OutlinePoint> chunk(OutlineReader::kChunkRecords);
      OutlineReader reader;
      size_t file = 0;  // the next file to open, while none is
      bool reading = false;
      while (!cancel_.load(std::memory_order_relaxed)) {
        if (file < files_.size() || reading) {
          if (Room(consumed_.load(std::memory_order_acquire)) >= kReadRoom) {
            Read(reader, chunk, file, reading);
            continue;
          }
        } else if (!ProjectOldest()) {
          return;  // everything read and projected
        } else {
          continue;
        }
        if (ProjectOldest()) continue;
        // The ring is full and projected: wait until the caller has drawn
        // enough for the next chunk.
        std::unique_lock<std::mutex> lock(mu_);
        workerSleeps_.store(true);
        wake_.wait(lock, [&] { return cancel_.load() || Room(consumed_.load()) >= kReadRoom; });
        workerSleeps_.store(false);
      }
    } catch (...) {
      // Told to the caller where it would have met it.
      failure_ = std::current_exception();
      std::unique_lock<std::mutex> lock(mu_);
      workerSleeps_.store(true);
      wake_.wait(lock, [&] { return cancel_.load() || Room(consumed_.load()) > 0; });
      workerSleeps_.store(false);
      lock.unlock();
      if (!cancel_.load()) Publish(Free(), Slot::Kind::Failed);
    }
  }

  // Traces a piece the thread projected, as going on from the last one it
  // traced, with the pen before it that the caller then has.
  void Trace(Slot& slot) {
    ProjectedPiece& piece = slot.projected;
    if (piece.run.vertices == 0) {
      penBefore_ |= piece.pen;
      return;
    }
    if (!slot.traced) slot.traced = tracer_->NewRun();
    penBefore_ = piece.pen | tracer_->Trace(piece.vertex, piece.run.vertices, penBefore_, *slot.traced);
    piece.traced = slot.traced.get();
  }

  // The next step of the reading: a file opened (its head in the ring), a
  // chunk's pieces in the ring, or the end of a file.
  void Read(OutlineReader& reader, std::vector<OutlinePoint>& chunk, size_t& file, bool& reading) {
    if (!reading) {
      const File& next = files_[file];
      const std::string path = FindFileInFolder(folder_, next.name);
      reading = !path.empty() && reader.Open(path);
      Slot& head = Free();
      head.open = reading;
      head.count = reader.RecordCount();
      detail_ = next.detail;
      ++file;
      Publish(head, Slot::Kind::File);
      return;
    }
    const size_t got = reader.Read(chunk.data(), chunk.size());
    for (size_t k = 0; k < got;) {
      const size_t len = std::min(got - k, Piece::kPoints);
      Slot& slot = Free();
      slot.detail = detail_;
      slot.n = len;
      std::memcpy(slot.records, chunk.data() + k, len * sizeof(OutlinePoint));
      Publish(slot, Slot::Kind::Records);
      k += len;
    }
    if (got == 0) {
      reader.Close();
      reading = false;
      Publish(Free(), Slot::Kind::End);
    }
  }

  const Projection proj_;
  const std::unique_ptr<RunTracer> tracer_;
  const std::string folder_;
  const std::vector<File> files_;
  const std::unique_ptr<Slot[]> slots_;
  ProjectedPiece own_;   // the caller's, for a piece the thread is projecting
  int detail_ = 0;       // the thread's: the detail level of the file it reads
  uint64_t oldest_ = 0;  // the thread's: the ring position it projects from
  bool penBefore_ = true;  // the thread's: the caller's pen before the next piece it traces
  std::atomic<uint64_t> produced_{0}, consumed_{0};
  std::atomic<bool> cancel_{false}, callerSleeps_{false}, workerSleeps_{false};
  std::mutex mu_;
  std::condition_variable wake_;
  std::exception_ptr failure_;
  std::thread thread_;
};

// Where a layer's pieces come from: its file, read here a chunk at a time.
class FileFeed {
 public:
  explicit FileFeed(std::vector<OutlinePoint>& chunk) : chunk_(chunk) {}
  // Opens the layer's file; false when there is none to draw.
  bool Open(const std::string& folder, const char* name, uint64_t& count) {
    const std::string path = FindFileInFolder(folder, name);
    if (path.empty() || !reader_.Open(path)) return false;
    count = reader_.RecordCount();
    chunk_.resize(OutlineReader::kChunkRecords);
    return true;
  }
  // The next piece: up to Piece::kPoints records, and their projection
  // made ahead (none here); false at the end of the file.
  bool Next(const OutlinePoint*& records, size_t& n, ProjectedPiece*& ahead) {
    if (k_ == got_) {
      got_ = reader_.Read(chunk_.data(), chunk_.size());
      k_ = 0;
      if (got_ == 0) return false;
    }
    n = std::min(got_ - k_, Piece::kPoints);
    records = chunk_.data() + k_;
    ahead = nullptr;
    k_ += n;
    return true;
  }
  void Done() {}

 private:
  std::vector<OutlinePoint>& chunk_;
  OutlineReader reader_;
  size_t got_ = 0, k_ = 0;
};

// The same from the thread that reads and projects ahead.
class AheadFeed {
 public:
  AheadFeed(Ahead& ahead, const MapPainter& painter) : ahead_(ahead), painter_(painter) {}
  bool Open(const std::string&, const char*, uint64_t& count) {
    ProjectedPiece* none;
    const Ahead::Slot& slot = ahead_.Next(none);
    const bool open = slot.open;
    count = slot.count;
    ahead_.Done();
    return open;
  }
  bool Next(const OutlinePoint*& records, size_t& n, ProjectedPiece*& ahead) {
    ProjectedPiece* projected;
    Ahead::Slot& slot = ahead_.Next(projected);
    if (slot.kind == Ahead::Slot::Kind::End) {
      ahead_.Done();
      return false;
    }
    records = slot.records;
    n = slot.n;
    // What the old projection made is not drawn.
    ahead = painter_.Proj() == ahead_.Proj() ? projected : nullptr;
    return true;
  }
  void Done() { ahead_.Done(); }

 private:
  Ahead& ahead_;
  const MapPainter& painter_;
};

int LayerDetail(const DrawContext& ctx, const OutlineLayer& layer) {
  return layer.detailFilter ? ctx.set.OutlineDetail : INT16_MIN;
}

// Draws one layer; false when a stop request ends the whole operation.
// The file is read a chunk at a time, so a file of any size draws in the
// memory of one chunk.
template <class Feed>
bool DrawLayer(DrawContext& ctx, const OutlineLayer& layer, Feed&& feed, Piece& piece) {
  if (!layer.on) return true;
  // Outline files are optional: a missing or unreadable one is skipped.
  uint64_t count = 0;
  if (!feed.Open(ctx.folder, layer.file, count)) return true;

  MapPainter& painter = ctx.painter;
  painter.SetForeColor(layer.color);

  // Opening a file does not lift the pen: a file that does not begin with a
  // line start joins its first point to the last point drawn before it.
  Progress progress{static_cast<double>(count)};
  const int detail = LayerDetail(ctx, layer);
  const std::string word = layer.word;
  // With a window every line start gets its event pass; without one only a
  // line start that shows a new percentage can change anything, and the one
  // after it sees whether that asked for a stop.
  const bool everyStart = ctx.TakesEvents();
  bool checkNext = true;  // the layer's first line start checks for a stop
  uint64_t record = 0;    // records drawn
  bool lift = false;      // the pens lift before the next point
  const OutlinePoint* p;  // the piece: up to kPoints records, each a point, a line start or both
  size_t len;
  ProjectedPiece* ahead;
  while (feed.Next(p, len, ahead)) {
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
          ctx, piece, p, len, ahead, s, detail, [&](size_t r) { lineStart(r, record + r + 1); }, progress, word);
    }
    feed.Done();
    record += len;
    if (!going) return false;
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
  // With a processor to spare the records are read and projected ahead on
  // a thread of their own (the printed page takes its points unprojected).
  std::unique_ptr<Ahead> ahead;
  const int processors = ctx.options.processors > 0 ? ctx.options.processors : UsableProcessors();
  if (OutlineProjectors(processors) > 0 && !ctx.painter.Printing()) {
    std::vector<Ahead::File> files;
    for (const OutlineLayer& layer : layers)
      if (layer.on) files.push_back({layer.file, LayerDetail(ctx, layer)});
    try {
      ahead = std::make_unique<Ahead>(ctx.painter.Proj(), ctx.painter.NewScreenTracer(), ctx.folder, std::move(files));
    } catch (const std::system_error&) {  // no thread to be had: read here
    }
  }
  for (const OutlineLayer& layer : layers) {
    const bool going = ahead ? DrawLayer(ctx, layer, AheadFeed(*ahead, ctx.painter), *piece)
                             : DrawLayer(ctx, layer, FileFeed(chunk), *piece);
    if (!going) return;
  }
}

}  // namespace vornel
