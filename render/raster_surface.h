#pragma once
// The map picture as plain pixels: a surface with its own antialiased line,
// circle and glyph rasteriser, no window toolkit. The pixels are 0xFFRRGGBB
// words, row after row, so a window can show the buffer as it is.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <string>
#include <vector>

#include "machine/page_buffer.h"
#include "render/pen_state.h"
#include "render/polyline_merger.h"
#include "render/raster_font.h"
#include "render/surface.h"
#include "render/user_scale.h"
#include "settings/units.h"

namespace vornel {

class RasterSurface : public Surface {
 public:
  // `logicalDpi` fixes twips to pixels (96: 15 twips a pixel) and the size
  // of fonts given in points. `fontFolder` holds the Liberation Sans files;
  // empty: the Arial-metric face fontconfig finds.
  explicit RasterSurface(double logicalDpi = 96, std::string fontFolder = kDefaultFontFolder);
  ~RasterSurface() override;
  RasterSurface(const RasterSurface&) = delete;
  RasterSurface& operator=(const RasterSurface&) = delete;

  void SetScale(double x1, double y1, double x2, double y2) override;
  void ResizeTwips(int twips) override;
  int DeviceWidth() const override { return width_; }
  int DeviceHeight() const override { return height_; }
  bool FitsDevice(double x, double y) const final;

  void Dot(double x, double y) override;
  void Line(double x1, double y1, double x2, double y2) override;
  void LineTo(double x, double y) override;
  void Circle(double x, double y, double radius) override;
  void MoveTo(double x, double y) override;
  double CurrentX() const override { return pen_.x; }
  double CurrentY() const override { return pen_.y; }
  void PlotRun(const PlotPoint* points, size_t count, bool& penUp) override;
  // With drawing threads the caller's tracing can be done ahead on other
  // threads: what the caller would queue for a run, queued as it comes.
  std::unique_ptr<RunTracer> NewTracer() override;
  bool PlotRunTraced(const PlotPoint* points, size_t count, const TracedRun& run, bool& penUp) override;

  void Print(const std::string& utf8) override;
  void PrepareText(double x, const std::string& utf8) override;
  // Readies what the first drawing would otherwise set up on its way: the
  // coverage mask's pages (their page faults are milliseconds of a drawing
  // on a virtual machine), and the glyphs of `chars` in the font given, at
  // each of the quarter pixels a glyph is placed on. The font in use stays.
  void PrepareDrawing();
  void PrepareGlyphs(const std::string& font, double points, bool bold, const std::string& chars);
  double TextWidth(const std::string& utf8) const override;
  double TextHeight(const std::string& utf8) const override;

  void SetFont(const std::string& name, double sizePoints, bool bold) override;
  void SetForeColor(int32_t bgr) override;
  void SetBackColor(int32_t bgr) override;
  void SetFontTransparent(bool transparent) override { pen_.transparent = transparent; }
  void SetPenWidth(int pixels) override;
  void SetPenStyle(PenStyle style) override;
  void SetDrawMode(DrawMode mode) override;

  // The picture with everything drawn so far. Row y starts at y * width.
  std::span<const uint32_t> Pixels();
  uint32_t Pixel(int x, int y);
  // The pixels laid so far. Nothing pending is laid, so a look during a
  // run leaves the picture as it is drawn without looks; it stays valid
  // until the next drawing call or resize. The drawing threads write the
  // pixels only to lay a colour or to invert: once every queued colour is
  // laid they write the mask alone, and a look need not wait for them.
  std::span<const uint32_t> DrawnPixels() {
    if (!PixelsSettled()) Sync();
    return pixels_.View();
  }
  // Replaces the picture by a loaded one (0xFFRRGGBB rows of `stride`
  // words), drawn at the top-left corner; size and scale stay.
  void LoadPixels(const uint32_t* rows, int width, int height, int stride);

  // Device position of a user point (pixels; pixel centres are whole).
  double DeviceX(double x) const { return scale_.DeviceX(x); }
  double DeviceY(double y) const { return scale_.DeviceY(y); }
  int32_t ForeColor() const { return pen_.fore; }
  int32_t BackColor() const { return pen_.back; }
  double LogicalDpi() const { return dpi_; }
  int TwipsToPixels(int twips) const;
  // What went wrong with the font, if anything ("" when text works).
  const std::string& FontError() const { return fonts_.Error(); }

  // Segments drawn with the processor's AVX encoding where it has one (on
  // by default; off: the plain SSE2 code, the same pixels).
  void SetVectorEncoding(bool on);
  // Blended lines and circles (on by default; inverted drawing never is).
  void SetAntialiasing(bool on);
  // Leaving out polyline vertices that add nothing visible (on by default;
  // off for a reference drawing).
  void SetVertexMerging(bool on);
  // Drawing the points of PlotRun on other threads while the caller goes
  // on (on by default when the process may use more than one processor).
  void SetThreaded(bool on);
  // How many threads draw them: each walks every segment the caller traced
  // and draws the rows of the picture it owns (1 to 64; by default what
  // DrawingThreadsFor gives the processors).
  void SetDrawingThreads(int threads);
  // Drawing threads worth starting beside the caller on `usable`
  // processors, of which `others` run other threads of the drawing.
  static int DrawingThreadsFor(int usable, int others = 0);
  // For a caller that stops between chunks (a window painting progress and
  // handling events): more chunks in flight, and drawing threads that, with
  // processors to spare, spin a little before they sleep, so they neither
  // run dry nor wait for a processor when woken.
  void SetBuffered(bool on);
  // Ends the drawing threads once what is queued is drawn; the next drawing
  // starts them anew. A new thread goes to a processor that is free then,
  // while one woken after a pause may be put beside the caller: both then
  // share one processor while another stays idle.
  void EndThreads();

  // 0x00BBGGRR to 0xFFRRGGBB.
  static uint32_t ToPixel(int32_t bgr) { return BgrToArgb(bgr); }

 private:
  // Points handed to the drawing threads at a time.
  static constexpr size_t kChunk = 4096;
  // A polyline vertex is left out only while it, and every vertex left out
  // since the last one kept, lies within this distance (device pixels) of
  // the segment drawn in their place. Lines are drawn with area coverage,
  // so a move this small changes a pixel by a tenth of the ink at most.
  static constexpr double kMergeTolerance = 0.1;
  // Rows come in stripes of 32: band b owns stripe s when s % bands == b.
  static constexpr int kStripeShift = 5;

  // A thread's share of the picture: the stripes of rows it owns, and the
  // pixels of them its mask covers (laid onto the pixels at a state change).
  // A cache line each, as each is written by its own thread.
  struct alignas(64) Band {
    uint32_t* touched = nullptr;
    size_t count = 0;
    int index = 0;
  };
  // The open polyline: `anchor` is drawn to; the segment anchor-tip waits,
  // since the next vertex may replace tip (merger decides). dash: pen
  // travel along the polyline (dotted pen). The caller traces with the
  // first; each drawing thread has a tracer of its own for the polylines
  // lent to it (Replay).
  struct alignas(64) Tracer {
    bool runOpen = false;
    bool tipPending = false;
    // The polyline began since its last segment went to the queue: the
    // dotted pen's travel starts again with the next one.
    bool dashPending = false;
    // The first band's tracing of a lent polyline: no segment written
    // since StartRun (the others' dotted pen starts again with the next).
    bool freshRun = false;
    Pt anchor{0, 0}, tip{0, 0};
    PolylineMerger merger{kMergeTolerance};
    double dash = 0;
  };
  // Where a tracer draws: one band's rows, or every row (band < 0), or
  // the queue, for the one drawing thread to rasterise (kTraced).
  static constexpr int kTraced = -2;
  struct Target {
    Tracer& tracer;
    int band;
  };
  // A queued point on the device, and whether it fits the device range.
  struct DevicePoint {
    DevicePoint() {}  // left as it is: a chunk grows without clearing
    DevicePoint(double px, double py, bool l, bool f) : x(px), y(py), lift(l), fits(f) {}
    double x, y;
    bool lift, fits;
  };
  // Points from a current point cx, cy (on the device); also a straight
  // line of its own (device ends cx, cy to x2, y2), and
  // the mask laid onto the pixels in a colour when the colour changes.
  //
  // With one drawing thread the caller traces, and queues what the tracer
  // draws as Steps (a run of Steps, and Lay: the mask laid, the polyline
  // already finished by the caller).
  struct RunHeader {
    enum Kind : uint8_t { Points, StraightLine, LayMask, Steps, Lay } kind;
    bool penUp;
    uint32_t color;
    size_t from, count;
    double cx, cy, x2, y2;
    // Steps: some belong to a lent polyline (several bands: the first
    // band traces them, and the others wait for its segments).
    bool lent = false;
  };
  // What a tracer drew, on the device: a segment from the last point to
  // this one (Last: its end pixel too; Fresh: the dotted pen starts
  // again), a new last point, or a dot. A polyline lent to the drawing
  // thread comes as Raw vertices, traced there (Finish: its provisional
  // last segment drawn).
  //
  // With several bands the first traces the lent steps and writes each
  // over with the segment it drew (To), or with Skip when it drew none.
  struct Step {
    enum : uint8_t { From = 0, To = 1, DotAt = 2, Last = 4, Fresh = 8, Raw = 16, Finish = 32, Skip = 64 };
    double x, y;
    uint8_t op;
  };
  // Runs of points queued by PlotRun, each with the pen and the current
  // point it starts from; done: how many drawing threads drew it.
  struct Chunk {
    std::vector<DevicePoint> points;
    std::vector<RunHeader> runs;
    std::vector<Step> steps;
    size_t done = 0;
    size_t stepBase = 0;  // steps queued in the chunks before this one
    void Clear() { points.clear(), runs.clear(), steps.clear(), done = 0; }
  };

  void Wipe();
  // The band of row y, 0 <= y < height_.
  int Owner(int y) const { return stripeOwner_[size_t(y >> kStripeShift)]; }
  // Whether `band` draws row y (every band: band < 0; no band a row off
  // the picture).
  bool Mine(int y, int band) const {
    return band < 0 || bandCount_ == 1 || (unsigned(y) < unsigned(height_) && Owner(y) == band);
  }
  // Whether `band` owns any of the rows y0..y1 (quick: most segments lie
  // within one stripe).
  bool Reaches(int band, int y0, int y1) const {
    y0 = y0 < 0 ? 0 : y0, y1 = y1 >= height_ ? height_ - 1 : y1;
    if (y0 > y1) return false;
    const int s0 = y0 >> kStripeShift, s1 = y1 >> kStripeShift;
    if (size_t(s1 - s0) + 1 >= bands_.size()) return true;
    for (int s = s0; s <= s1; ++s)
      if (stripeOwner_[size_t(s)] == band) return true;
    return false;
  }
  void LayoutBands(size_t count);
  // Waits for the drawing threads, then draws the provisional last segment.
  void Flush();
  // Draws the provisional last segment of the open polyline.
  // Queued: the caller's tracing, its segments queued (QueueSegment).
  template <bool Queued = false>
  void FinishRun(Target t);
  void StartRun(Target t, Pt d);
  template <bool Queued = false>
  void Extend(Target t, Pt d);
  void DotDevice(Target t, Pt d);
  // A dot of a wide pen (kept out of DotDevice, which then stays lean for
  // the one-pixel dot every polyline starts with).
  [[gnu::noinline]] void WideDot(Target t, Pt d);
  void Execute(Chunk& chunk, Target t);
  // The caller traces and the drawing threads rasterise, tracing only the
  // polylines lent to them: the caller and they share the tracing.
  bool Traces() const { return threaded_; }
  // With every step drawn: the open polyline and the dotted pen's travel
  // back on the caller's tracer.
  void TakeBack();
  // Queues a step of the caller's tracing, in the run of steps open at
  // the end of the chunk (CloseSteps counts it before another run goes).
  [[gnu::always_inline]] void Push(Pt p, uint8_t op);
  void OpenSteps();
  // The open polyline's provisional last segment drawn, by whichever
  // thread traces it.
  void FinishTraced();
  void CloseSteps();
  [[gnu::always_inline]] void QueueSegment(Tracer& r, Pt a, Pt b, bool last);
  void PlotTraced(const PlotPoint* points, size_t count, bool& penUp);
  // What tracing depends on beside the points and the tracer: the device
  // mapping and the merging.
  struct TraceSetup {
    double left, top, scaleX, scaleY;
    bool merging;
    bool operator==(const TraceSetup&) const = default;
  };
  TraceSetup Setup() const;
  // The caller's tracing before a point: the tracer, the current point on
  // the device, the last step's point, and the pen at the point (its own
  // lift included).
  struct Course {
    Tracer tracer;
    Pt current{0, 0}, stepAt{0, 0};
    bool up = false;
  };
  class AheadTracer;
  struct AheadRun;
  // Whether the caller's tracing, at a point with the pen `up`, goes on as
  // `course` does: everything it decides from there depends on the same.
  bool Follows(const Course& course, bool up) const;
  // Queues steps as Push does, one at a time.
  void PushSteps(const Step* steps, size_t count);
  // Lead: the first of several bands, which traces the lent steps for all.
  template <bool Lead = false>
  void ExecuteSteps(Step* steps, size_t count, int band);
  // Its work, and the same with the AVX encoding (one band's steps).
  template <bool Lead>
  [[gnu::always_inline]] inline void StepsOn(Step* steps, size_t count, int band);
  [[gnu::target("avx")]] void ExecuteStepsVex(Step* steps, size_t count, int band);
  // Waits until the first band has traced the steps before `end`.
  void AwaitLead(size_t end) const;
  void Submit();
  void Sync();
  // No queued drawing writes the pixels any more (DrawnPixels).
  bool PixelsSettled() const {
    return !streamed_ || (pen_.mode != DrawMode::Invert &&
                          laysDone_.load(std::memory_order_acquire) == laysQueued_ * bands_.size());
  }
  void Work(size_t band, size_t next);
  void Relayout();
  void StartThreads();
  void StopThreads();
  // Flush, then lays the mask's coverage onto the pixels in the fore colour.
  void Commit();
  void Lay(uint32_t color);
  void Lay(Band& band, uint32_t color);
  // Queues a run header (drawn at once on one thread).
  void Queue(const RunHeader& run);
  // A segment on the device; `last`: the end pixel belongs to it too.
  void Segment(Target t, Pt a, Pt b, bool last) {
    if (vex_) SegmentVex(t, a.x, a.y, b.x, b.y, last);
    else SegmentPlain(t, a.x, a.y, b.x, b.y, last);
  }
  // Segment's work (SegmentOn), compiled twice: as it is, and with the AVX
  // encoding of the same instructions, where the processor has it. The ends
  // go as four doubles: as points into the inlined body they went by way of
  // the stack, two 8-byte stores read back as one 16-byte load, which
  // stalls every segment.
  [[gnu::always_inline]] inline void SegmentOn(Target t, double ax, double ay, double bx, double by, bool last);
  void SegmentPlain(Target t, double ax, double ay, double bx, double by, bool last);
  [[gnu::target("avx")]] void SegmentVex(Target t, double ax, double ay, double bx, double by, bool last);
  // A blended segment in several bands (kept out of Segment, which then
  // stays lean for one band).
  [[gnu::noinline]] void SegmentBands(Target t, Pt a, Pt b);
  // Into the rows rowLo..rowHi of `band`, the dotted pen starting at `dash`.
  void SegmentBlended(Pt a, Pt b, double dash, int rowLo, int rowHi, Band& band);
  // The same, inline in Segment for the one band: the call and its saved
  // registers are some twenty instructions of a short segment's 430.
  [[gnu::always_inline]] inline void DrawBlended(Pt a, Pt b, double dash, int rowLo, int rowHi, Band& band);
  // The dotted pen's travel at the end of a blended segment.
  double DashAfter(Pt a, Pt b, double dash) const;
  void SegmentInverted(Target t, Pt a, Pt b, bool last);
  void Disc(Pt c, double radius, int rowLo, int rowHi);
  // Calls f(rowLo, rowHi) for each stripe of `band` (every band: band < 0)
  // within rows y0..y1.
  template <class F>
  void ForOwnedRows(int y0, int y1, int band, F f);
  // Coverage 0..256 into the mask (lines, circles, dots in copy mode).
  void Blend(int x, int y, int alpha);
  void Cover(Band& band, size_t index, int alpha);
  // Straight onto the pixels in the fore colour (glyphs).
  void BlendNow(int x, int y, int alpha);
  void Invert(int x, int y);
  bool Blended() const { return antialias_ && pen_.mode == DrawMode::Copy; }
  // solid_: segments are blended, with a solid pen, on one band (the
  // common case: Segment tests one flag for it). Set again wherever the
  // bands, the pen style, the draw mode or the blending change.
  void UpdateSolid() { solid_ = bandCount_ == 1 && Blended() && pen_.style != PenStyle::Dot; }
  void EnsureFont() const;

  double dpi_;
  int width_ = 0, height_ = 0;
  PageBuffer<uint32_t> pixels_;
  // Nothing drawn since every pixel was set to blankPixel_.
  bool blank_ = false;
  uint32_t blankPixel_ = 0;
  // Coverage of the shapes drawn since the last state change, and the
  // pixels it touches; laid onto the picture at once (Commit). Both in one
  // buffer, the mask first: a drawing's lists are short, so mask and lists
  // share the first huge page, the one the system clears for them.
  PageBuffer<uint32_t> coverage_;
  uint8_t* mask_ = nullptr;
  // Room for every pixel of each band, and one more each (an entry is
  // written before it is counted), for up to kMaxBands bands.
  uint32_t* touched_ = nullptr;
  static constexpr size_t kMaxBands = 64;
  std::vector<Band> bands_;
  int bandCount_ = 1;  // bands_.size(), read at every segment
  std::vector<int> stripeOwner_;  // the band of each stripe
  UserScale scale_;
  PenState pen_;
  uint32_t forePixel_ = 0xFF000000u;
  bool antialias_ = true;
  bool solid_ = true;  // UpdateSolid
  // Segment draws through SegmentVex (the processor has AVX).
  bool vex_;

  // tracers_[0] is the caller's between drawings.
  std::vector<Tracer> tracers_{1};
  Tracer& Own() { return tracers_[0]; }
  // A drawing thread's side of the caller's tracing: the dotted pen's
  // travel, and the last point of the steps (both carried across chunks),
  // one a band. Cache lines of their own: the caller writes its side at
  // every step, and each band its own.
  struct alignas(64) Replay {
    Tracer tracer;
    Pt at{0, 0}, rawAt{0, 0};
  };
  std::vector<Replay> replays_{1};
  // The caller's side: the last point queued (valid once a step went since
  // the last Sync, stepping_).
  alignas(64) Pt stepAt_{0, 0};
  size_t stepsQueued_ = 0;  // steps in the chunks queued so far
  size_t laysQueued_ = 0;   // colours queued to be laid since the last Sync
  bool stepping_ = false;
  bool stepsOpen_ = false;  // the chunk's last run is of steps
  bool lent_ = false;       // the open polyline is the drawing thread's
  bool keep_ = false;       // no polyline is lent (a tracing ahead goes on)
  // A polyline is lent while the drawing thread has at most this many
  // chunks to draw: it traces while it would otherwise wait.
  static constexpr size_t kLendBelow = 2;
  // Steps at which a chunk goes to a drawing thread that is idle.
  static constexpr size_t kIdleSteps = 256;
  size_t queued_ = 0;  // chunks queued so far

  // The font in use; measured and set up lazily, so a run without text
  // never starts the font library.
  std::string fontName_ = "Arial";
  double fontPoints_ = 8;
  bool fontBold_ = false;
  mutable bool fontReady_ = false;
  mutable RasterFonts fonts_;

  // The drawing threads and their queue: every thread draws every chunk
  // in turn; first_ numbers the first chunk of queue_, and a chunk leaves
  // when each thread is done with it. streamed_: points were queued since
  // the last Sync; drawingThreads_: how many draw (a band each).
  bool threaded_;
  bool streamed_ = false;
  bool inFlight_ = false;  // the threads' tracers were set for this drawing
  size_t drawingThreads_ = 1;
  Chunk chunk_;
  std::deque<Chunk> queue_;
  size_t first_ = 0;
  std::vector<Chunk> spare_;
  std::mutex mu_;
  std::condition_variable wake_, done_;
  bool stop_ = false;
  std::vector<std::thread> workers_;
  // Chunks drawn so far (first_, for the caller to read without the lock).
  alignas(64) std::atomic<size_t> drawn_{0};
  // Steps the first band has traced for the others, of all queued.
  alignas(64) std::atomic<size_t> leadAt_{0};
  // Chunks queued so far and the stop request, for the drawing threads to
  // watch without the lock while they spin.
  alignas(64) std::atomic<size_t> posted_{0};
  // The bands' lays of queued colours done since the last Sync (a band
  // each, or all bands at once on the caller's thread).
  alignas(64) std::atomic<size_t> laysDone_{0};
  std::atomic<bool> stopping_{false};
  // SetBuffered: chunks in flight at most, and whether threads spin.
  size_t maxInFlight_ = 4;
  bool buffered_ = false;
  bool spin_ = false;
  static constexpr int kSpins = 8000;  // about 0.2 ms of pauses
  // Pauses a band spins for the first band's segments before it sleeps.
  static constexpr int kAwaitSpins = 200;
};

}  // namespace vornel
