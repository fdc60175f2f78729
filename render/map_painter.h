#pragma once
// The map painter: everything a layer draws goes through it. It projects
// lines and points given in latitude and longitude, keeps the pen lifts of
// the picture and the page, drops what does not fit the 16-bit device range
// (and, on the page, the clip bounds), batches the picture's lines, and
// sends each drawing to the map picture and, while a page is open, to the
// printer page.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geo/long_path.h"
#include "geo/projection.h"
#include "render/surface.h"
#include "render/user_scale.h"

namespace vornel {

// The map surface spans +-kMapSpan x the range around home.
inline constexpr double kMapSpan = 1.2;
// Points beyond this share of the corner distance are not drawn: the
// picture's corners with a margin.
inline constexpr double kCornerMargin = 1.1;
// The printer page's short side spans +-kPageSpan x the range.
inline constexpr double kPageSpan = 1.44;

// The rubber-band DX path line. While shown it lies above the picture (the
// window draws it over the map); kept, it is drawn into the picture.
enum class PathLine {
  None,   // no line shown (or the last one kept as part of the picture)
  Shown,  // a line from home is shown and can still be removed
};

// The page's clip bounds, in map km.
struct PageClip {
  int16_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;
};

class MapPainter {
 public:
  explicit MapPainter(Surface& picture) : screen_(picture) {}
  MapPainter(const MapPainter&) = delete;
  MapPainter& operator=(const MapPainter&) = delete;

  // The printer page: while it is open every drawing goes to it too.
  void OpenPage(Surface& page) {
    Flush();
    page_ = &page;
  }
  void ClosePage() {
    Flush();
    page_ = nullptr;
  }
  bool Printing() const { return page_ != nullptr; }

  // The surfaces themselves, for what a layer draws on one of them only.
  Surface& Screen() {
    Flush();
    return screen_;
  }
  Surface* Page() {
    Flush();
    return page_;
  }
  // Calls fn with the picture and then, while it is open, the page: for
  // drawing that depends on each surface's own text metrics.
  template <typename Fn>
  void Both(Fn fn) {
    Flush();
    fn(screen_);
    if (page_) fn(*page_);
  }

  // Home and limits.
  Projection& Proj() { return proj_; }
  const Projection& Proj() const { return proj_; }
  void SetHome(float homeLatRad, float homeLonRad);

  // Sizes and scales the picture to the map window size (twips) and both
  // surfaces to +-kMapSpan x the range; sets the page's aspect and clip
  // bounds, the distance limit and the map radius.
  void SetUpSurfaces(int mapWindowTwips, int rangeKm);
  double MapRadius() const { return mapRadius_; }
  double PageAspect() const { return pageAspect_; }
  const PageClip& Clip() const { return clip_; }
  // Whether (x, y) lies inside the label box of the open page.
  bool InPrinterLabelBox(double x, double y) const;

  // Pen, colour, font and mode for both surfaces.
  void SetForeColor(int32_t bgr);
  void SetFont(const std::string& name, double sizePoints, bool bold);
  void SetFontTransparent(bool transparent);
  void SetPenWidth(int pixels);
  void SetPenStyle(PenStyle style);

  // Straight lines and circles in map km on both surfaces.
  void Line(double x1, double y1, double x2, double y2);
  void Circle(double x, double y, double radius);

  // Lines of places: StartLine lifts both pens; each vertex is projected
  // and drawn from the last one (a dot after a lift). A vertex that is not
  // drawn for a limit lifts the pens. True when the vertex was drawn.
  void StartLine() { LiftPens(); }
  bool LineTo(double lat, double lon) { return Plot(proj_.Project(lat, lon)); }
  bool LineToMinutes(int latMin, int lonMin) { return Plot(proj_.ProjectMinutes(latMin, lonMin)); }
  // The same for a vertex Proj() has already projected (its batch form):
  // what LineToMinutes does once the point is known.
  bool LineToProjected(Projection::Fate fate, double x, double y) {
    if (fate != Projection::Fate::Drawn) {
      if (fate == Projection::Fate::Lifts) LiftPens();
      return false;
    }
    // The picture's vertex waits for the next flush with the lift it had;
    // the surface applies the device range and the pen rules to the run.
    queue_[queued_++] = {x, y, screenPenUp_};
    screenPenUp_ = false;
    // However long a line runs, the queue stays small.
    if (queued_ >= kMaxQueue) [[unlikely]] Flush();
    if (page_) PlotPage(x, y);
    return true;
  }
  // Draws the picture's vertices of a line drawing that carries on from
  // ScreenPenUp() (as ProjectRecords writes them) after whatever is queued,
  // while no page is open; `penUp`: the pen after them.
  void PlotVertices(const PlotPoint* vertices, size_t n, bool penUp);
  // The same for vertices a tracer of the picture's traced into `run`.
  void PlotVertices(const PlotPoint* vertices, size_t n, const TracedRun& run, bool penUp);
  // A tracer for the picture's vertices on another thread (none when the
  // picture does not trace).
  std::unique_ptr<RunTracer> NewScreenTracer() {
    Flush();
    return screen_.NewTracer();
  }
  // LineToProjected for n vertices in a row, with LiftPens before vertex i
  // where lift[i] is set: one loop without a call or a test per vertex.
  void LineToProjected(const Projection::Fate* fate, const double* x, const double* y, const bool* lift, size_t n);

  // A single place, with the pen lifts of a rejected point.
  Projected ProjectPoint(double lat, double lon, bool clampToRim = false);
  // Text centred horizontally on (x, y), its top edge half a text height
  // below the point; on the page too when the point is in its label box.
  void CentredText(double x, double y, const std::string& text);

  // Pen state.
  void LiftPens();
  bool ScreenPenUp() const { return screenPenUp_; }
  bool PagePenUp() const { return pagePenUp_; }

  // The DX path line from home to (x, y) km, shown above the picture: it
  // replaces the one shown before, which goes without a trace.
  void ShowPath(double x, double y);
  // The shown line goes, the picture as it was.
  void DropPath() {
    path_ = PathLine::None;
    longPath_.clear();
  }
  // The long way round shown with the line (none: only the short path),
  // in map km; it goes and is kept with the line.
  void ShowLongPath(std::vector<MapSegment> pieces);
  // The shown line is drawn into the picture, solid in the path colour,
  // so later lines (even over the same place) leave it there.
  void KeepPath();
  PathLine Path() const { return path_; }
  // Ends of the shown line on the picture in device pixels, the far end
  // brought in along the line to fit the device range (a far place on a
  // small map); none when no line is shown or it cannot be placed.
  struct DeviceLine {
    double x1, y1, x2, y2;
  };
  std::optional<DeviceLine> ShownPathOnPicture() const;
  // The shown long path's pieces that fit the device range, in device
  // pixels (drawn dotted).
  std::vector<DeviceLine> ShownLongPathOnPicture() const;
  // The colour of path lines: one that stands out on the background.
  void SetPathColor(int32_t bgr) { pathColor_ = bgr; }
  int32_t PathColor() const { return pathColor_; }
  // Marks that a line has been drawn on the page since the last lift.
  void LowerPagePen() { pagePenUp_ = false; }

  // Draws the picture's queued line vertices.
  void Flush();

 private:
  static constexpr size_t kMaxQueue = 8192;
  bool Plot(const Projected& p) {
    return LineToProjected(p.drawn       ? Projection::Fate::Drawn
                           : p.liftsPens ? Projection::Fate::Lifts
                                         : Projection::Fate::Hidden,
                           p.x, p.y);
  }
  void PlotPage(double x, double y);
  // The shown line's far end, brought in to fit the picture's device range.
  std::optional<std::pair<double, double>> FittingPathEnd() const;

  Surface& screen_;
  UserScale screenScale_;  // the picture's, for device positions
  Surface* page_ = nullptr;
  Projection proj_;
  double mapRadius_ = 0;
  double pageAspect_ = 1;
  PageClip clip_;
  bool screenPenUp_ = true;
  bool pagePenUp_ = true;
  PathLine path_ = PathLine::None;
  double pathX_ = 0, pathY_ = 0;
  std::vector<MapSegment> longPath_;
  int32_t pathColor_ = 0;
  // The picture's vertices waiting for one Surface::PlotRun call.
  std::unique_ptr<PlotPoint[]> queue_{new PlotPoint[kMaxQueue]};
  size_t queued_ = 0;
};

// A progress text: the word, the percentage by "##0", and " %".
std::string ProgressText(const std::string& word, double percent);

}  // namespace vornel
