// The map document's grey line and station logs.
#include <filesystem>

#include "document/map_document.h"
#include "log/log_marks.h"
#include "render/grey_line.h"

namespace vornel {

namespace {

// A legend title is the log's file name, cut to fit the corner.
constexpr size_t kTitleChars = 28;

}  // namespace

std::vector<uint32_t> MapDocument::ShownPixels() {
  const std::span<const uint32_t> px = picture_.Pixels();
  std::vector<uint32_t> shown(px.begin(), px.end());
  ShadeShown(shown.data());
  return shown;
}

void MapDocument::ShadeShown(uint32_t* pixels) {
  if (!greyLine_) return;
  night_.Apply(pixels, PixelGridOf(picture_), painter_.Proj(), painter_.MapRadius(), *greyLine_);
}

MapDocument::LogShown MapDocument::AddLogFile(const std::string& path) {
  if (!calls_) {
    std::string source;
    calls_ = FolderCallLookup(folder_, source);
  }
  QsoLogBuilder builder(*calls_);
  if (Status s = builder.ReadFile(path); !s) return {s, {}};
  const QsoLog& log = builder.Log();
  // Where the marks may go follows the picture, as for the point overlays.
  painter_.Proj().SetMaxDist(OverlayMaxDist(OverlayCommand::Points, PictureSettings(), painter_.Proj().MaxDist()));
  DrawQsoMarks(painter_, log.qsos);
  std::string title = std::filesystem::path(path).filename().string();
  if (title.size() > kTitleChars) title = title.substr(0, kTitleChars - 3) + "...";
  logLegendLines_ = DrawBandLegend(painter_, title, BandsPresent(log.qsos), logLegendLines_);
  return {{}, QsoLogSummary(log)};
}

}  // namespace vornel
