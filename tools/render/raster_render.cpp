#include "tools/render/raster_render.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "render/draw_run.h"
#include "render/png_writer.h"
#include "render/raster_surface.h"
#include "settings/record.h"
#include "settings/settings_file.h"

namespace vornel {

namespace {

// Times the run's steps; inside the outline step every outline file is a
// step of its own, told apart by its status word.
class TimingHooks : public RunHooks {
 public:
  std::vector<std::pair<std::string, double>>& steps;
  explicit TimingHooks(std::vector<std::pair<std::string, double>>& out) : steps(out) {}
  void Phase(const char* name) override {
    Begin(name);
    inOutlines_ = name == std::string("Outlines");
  }
  void SetStatus(const std::string& text) override {
    if (!inOutlines_) return;
    const std::string word = text.substr(0, text.find(' '));
    if (!word.empty() && word != current_) Begin(word);
  }
  double NowMs() const { return std::chrono::duration<double, std::milli>(Clock::now() - start_).count(); }
  void End() { Begin(""); }

 private:
  using Clock = std::chrono::steady_clock;
  void Begin(const std::string& name) {
    const double now = NowMs();
    if (!current_.empty()) steps.emplace_back(current_, now - started_);
    current_ = name;
    started_ = now;
  }
  Clock::time_point start_ = Clock::now();
  std::string current_;
  double started_ = 0;
  bool inOutlines_ = false;
};

}  // namespace

RasterRenderResult RenderWithRaster(const std::string& folder, const std::string& out) {
  RasterRenderResult r;
  const std::string setPath = JoinPath(folder, kSettingsFileName);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(setPath, ec)) {
    r.status = 2;
    r.error = "no settings file " + setPath;
    return r;
  }
  const auto size = std::filesystem::file_size(setPath, ec);
  if (ec || size < kRecordSize) {
    r.status = 2;
    r.error = "damaged settings file " + setPath + " (" + std::to_string(ec ? 0 : size) + " bytes, " +
              std::to_string(kRecordSize) + " expected)";
    return r;
  }
  MapState state;
  std::string error;
  if (!ReadRecordFile(setPath, state.Settings, &error)) {
    r.status = 2;
    r.error = "cannot read " + setPath + ": " + error;
    return r;
  }

  RasterSurface picture(96);
  TimingHooks hooks(r.steps);
  DrawContext ctx(state, picture, nullptr, hooks, folder);
  RunDrawing(ctx);
  hooks.Phase("Write");
  const std::vector<uint32_t>& px = picture.Pixels();
  PngOptions options;
  options.dpi = picture.LogicalDpi();
  const bool written =
      WritePng(out, px.data(), picture.DeviceWidth(), picture.DeviceHeight(), picture.DeviceWidth(), options, &error);
  hooks.End();
  r.steps.emplace_back("Total", hooks.NowMs());
  if (!written) {
    r.status = 1;
    r.error = error;
  }
  return r;
}

}  // namespace vornel
