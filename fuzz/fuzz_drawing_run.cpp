// A whole drawing run: the first 186 bytes as the settings record, the rest
// as the outline file. A record the check accepts is drawn, as the map
// document draws it, on a surface that stops at the first coordinate that
// is not a number or that no 16-bit device could take.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_util.h"
#include "io/files.h"
#include "render/draw_run.h"
#include "render/map_painter.h"
#include "render/title_block.h"
#include "render/user_scale.h"
#include "settings/map_options.h"
#include "settings/record.h"
#include "settings/units.h"

using namespace vornel;
using vornel::fuzz::Check;

namespace {

// Maps user coordinates onto a device of `dpi` as the picture and the page
// do (the picture's side limits; font sizes as the toolkit takes them, any
// size above 0) and checks every point that reaches a drawing primitive.
class CheckingSurface : public Surface {
 public:
  CheckingSurface(int width, int height, double dpi) : w_(width), h_(height), dpi_(dpi) {}

  void SetScale(double x1, double y1, double x2, double y2) override {
    Check(std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2),
          "a scale that is not a number");
    Check(x1 != x2 && y1 != y2, "an empty scale");
    x1_ = x1, y1_ = y1, x2_ = x2, y2_ = y2;
  }
  void ResizeTwips(int twips) override {
    w_ = h_ = std::clamp(TwipsToPixels(twips, dpi_), 1, 8192);
  }
  int DeviceWidth() const override { return w_; }
  int DeviceHeight() const override { return h_; }
  bool FitsDevice(double x, double y) const override {
    return InDeviceRange((x - x1_) * Sx(), (y - y1_) * Sy());
  }

  void Dot(double x, double y) override {
    Reach(x, y, "Dot");
    MoveTo(x, y);
  }
  void Line(double x1, double y1, double x2, double y2) override {
    Reach(x1, y1, "Line");
    Reach(x2, y2, "Line");
    MoveTo(x2, y2);
  }
  void LineTo(double x, double y) override {
    Reach(cx_, cy_, "LineTo (from)");
    Reach(x, y, "LineTo");
    MoveTo(x, y);
  }
  void Circle(double x, double y, double radius) override {
    Reach(x, y, "Circle");
    Check(std::isfinite(radius) && radius >= 0 && radius * std::fabs(Sx()) <= 32767,
          "a circle radius no device can take");
    MoveTo(x, y);
  }
  void MoveTo(double x, double y) override { cx_ = x, cy_ = y; }
  double CurrentX() const override { return cx_; }
  double CurrentY() const override { return cy_; }

  // A projected point the painter hands on is a number; the device range
  // is the surface's own test here.
  void PlotRun(const PlotPoint* points, size_t count, bool& penUp) override {
    for (size_t i = 0; i < count; ++i)
      Check(std::isfinite(points[i].x) && std::isfinite(points[i].y), "a plotted point that is not a number");
    Surface::PlotRun(points, count, penUp);
  }

  void Print(const std::string& utf8) override {
    Reach(cx_, cy_, "Print");
    cy_ += TextHeight(utf8);
  }
  double TextWidth(const std::string& utf8) const override { return 0.6 * FontPixels() * utf8.size() / Sx(); }
  double TextHeight(const std::string&) const override { return 1.2 * FontPixels() / Sy(); }

  void SetFont(const std::string&, double sizePoints, bool) override {
    points_ = std::isfinite(sizePoints) && sizePoints > 0 ? sizePoints : 1;
  }
  void SetForeColor(int32_t) override {}
  void SetBackColor(int32_t) override {}
  void SetFontTransparent(bool) override {}
  void SetPenWidth(int) override {}
  void SetPenStyle(PenStyle) override {}
  void SetDrawMode(DrawMode) override {}

 private:
  double Sx() const { return w_ / (x2_ - x1_); }
  double Sy() const { return h_ / (y2_ - y1_); }
  double FontPixels() const { return std::round(points_ * dpi_ / 72); }
  void Reach(double x, double y, const char* what) const {
    if (!std::isfinite(x) || !std::isfinite(y)) {
      std::fprintf(stderr, "%s at (%g, %g)\n", what, x, y);
      Check(false, "a coordinate that is not a number reaches a primitive");
    }
    if (!FitsDevice(x, y)) {
      std::fprintf(stderr, "%s at (%g, %g), device (%g, %g)\n", what, x, y, (x - x1_) * Sx(), (y - y1_) * Sy());
      Check(false, "a coordinate beyond the 16-bit device reaches a primitive");
    }
  }

  int w_, h_;
  double dpi_;
  double x1_ = 0, y1_ = 0, x2_ = 1, y2_ = 1;
  double cx_ = 0, cy_ = 0;
  double points_ = 8;
};

// The document's part of a run, and a stop request after a number of event
// passes chosen by the input.
class Watcher : public RunObserver {
 public:
  Watcher(MapPainter& painter, RunState& run, const SettingsRecord& set, int stopAfter)
      : painter_(painter), run_(run), set_(set), stopAfter_(stopAfter) {}
  void ProcessEvents() override {
    if (stopAfter_ > 0 && ++events_ == stopAfter_) run_.Stop();
  }
  void PageComplete() override {
    if (Surface* page = painter_.Page()) DrawTitleBlock(*page, painter_.MapRadius(), set_.CenterLat, set_.CenterLon);
  }

 private:
  MapPainter& painter_;
  RunState& run_;
  const SettingsRecord& set_;
  int stopAfter_;
  int events_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < static_cast<size_t>(kRecordSize)) return 0;
  const SettingsRecord set = DecodeRecord(data, kRecordSize);
  if (!CheckRecord(set)) return 0;

  // The outline goes where the run looks for it, under the name the
  // record's outline database reads first.
  static const std::string folder = vornel::fuzz::ScratchFolder();
  static const std::string mapper = JoinPath(folder, "mapper.pnt"), coast = JoinPath(folder, "coast.pnt");
  const bool mwdb = Options(set).layers.mwdb;
  vornel::fuzz::WriteScratch(mwdb ? coast : mapper, data + kRecordSize, size - kRecordSize);
  std::remove((mwdb ? mapper : coast).c_str());

  // Spare fields no layer reads choose the page, the heading numbers and
  // the stop: bit 0 prints, bit 1 turns the page, bit 2 leaves the numbers out.
  const int choice = set.SpareInt;
  const bool print = choice & 1, landscape = choice & 2;
  RunOptions options;
  options.headingNumbers = !(choice & 4);
  const int stopAfter = static_cast<uint8_t>(set.SpareText[0]) % 64;

  CheckingSurface picture(1000, 1000, 96);
  CheckingSurface page(landscape ? 7016 : 4960, landscape ? 4960 : 7016, 600);  // A4 at 600 dpi
  MapPainter painter(picture);
  RunState run;
  Watcher watcher(painter, run, set, stopAfter);
  DrawContext ctx(set, painter, run, watcher, options, folder);
  // Every checkpoint is an event pass.
  auto now = std::chrono::steady_clock::time_point{};
  ctx.clock = [&now] { return now += std::chrono::seconds(1); };
  if (print) painter.OpenPage(page);
  RunDrawing(ctx);
  if (print) painter.ClosePage();
  Check(!run.Busy(), "the run is still busy after it ended");
  return 0;
}
