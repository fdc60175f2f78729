#include "document/map_document.h"

#include <cmath>

#include "geo/constants.h"
#include "machine/processors.h"
#include "document/map_bitmap.h"
#include "render/draw_run.h"
#include "render/png_writer.h"
#include "render/title_block.h"
#include "settings/map_options.h"

namespace vornel {

namespace {

// Passes a run's reports on to the front end's observer and does the
// document's own part at the milestones.
class DocumentRun : public RunObserver {
 public:
  DocumentRun(MapDocument& doc, RunObserver& outer) : doc_(doc), outer_(outer) {}
  void SetStatus(const std::string& utf8) override { outer_.SetStatus(utf8); }
  void ProcessEvents() override { outer_.ProcessEvents(); }
  bool TakesEvents() const override { return outer_.TakesEvents(); }
  void Phase(const char* name) override { outer_.Phase(name); }
  void RunStarting() override {
    doc_.SetRangeChanged(false);
    // A run scales the surface anew; a bitmap's earlier scale no longer holds.
    doc_.ClearMapScale();
    outer_.RunStarting();
  }
  void RunStarted() override { outer_.RunStarted(); }
  void PageComplete() override {
    const SettingsRecord& set = doc_.Settings();
    if (Surface* page = doc_.Painter().Page()) DrawTitleBlock(*page, doc_.Painter().MapRadius(), set.CenterLat, set.CenterLon);
    outer_.PageComplete();
  }
  void RunEnded() override { outer_.RunEnded(); }

 private:
  MapDocument& doc_;
  RunObserver& outer_;
};

float HomeLat(const SettingsRecord& rec) { return static_cast<float>(rec.CenterLat * RadPerDeg); }
float HomeLon(const SettingsRecord& rec) { return static_cast<float>(rec.CenterLon * RadPerDeg); }

void SetHomeFrom(MapPainter& painter, const SettingsRecord& rec) {
  painter.SetHome(HomeLat(rec), HomeLon(rec));
  painter.Proj().SetRange(rec.RangeKm);
}

}  // namespace

MapDocument::MapDocument(std::string folder, double logicalDpi) : MapDocument(folder, folder, logicalDpi) {}

MapDocument::MapDocument(std::string dataFolder, std::string settingsFolder, double logicalDpi)
    : folder_(std::move(dataFolder)), settingsFolder_(std::move(settingsFolder)), picture_(logicalDpi) {}

MapDocument::~MapDocument() { Close(); }

Status MapDocument::OpenSettingsFile() {
  std::string problem = settingsFile_.Open(settingsFolder_, settings_).message;
  if (!problem.empty())
    problem = "The settings file could not be written or read.\n\n" + problem +
              "\n\nVornel goes on with the settings it has (the defaults where none could be read), but cannot "
              "save changes to them.";
  // A damaged value that makes a map impossible is replaced in memory only;
  // the file changes when the user saves.
  for (const std::string& field : DefaultImpossibleFields(settings_)) {
    if (!problem.empty()) problem += "\n\n";
    problem += "The settings file holds a value no map can be drawn with: " + field +
               ". The default is used instead until the settings are saved.";
  }
  SetHomeFrom(painter_, settings_);
  // Blank until the first run or bitmap load.
  picture_.SetBackColor(0x00FFFFFF);
  picture_.ResizeTwips(settings_.MapWindowSize);
  if (!problem.empty()) return Failure(problem);
  return {};
}

void MapDocument::PrefetchHome(const SettingsRecord& rec) {
  if (UsableProcessors() > 1) Projection::PrefetchTables(HomeLat(rec), HomeLon(rec));
}

void MapDocument::PrepareFirstRun() {
  if (run_.Busy()) return;
  picture_.PrepareDrawing();
  picture_.PrepareGlyphs("Arial", settings_.FieldFontSize, false, "0123456789 ");
  std::string legend;
  for (char c = ' '; c <= '~'; ++c) legend += c;
  picture_.PrepareGlyphs("Arial", 8, false, legend);
}

void MapDocument::UseSettings(const SettingsRecord& rec) {
  settings_ = rec;
  SetHomeFrom(painter_, settings_);
}

bool MapDocument::RunDrawing(RunObserver& observer, RunOptions options) {
  if (inRun_) return false;
  inRun_ = true;
  DocumentRun watcher(*this, observer);
  pictureSettings_ = settings_;
  logLegendLines_ = 0;
  DrawContext ctx(settings_, painter_, run_, watcher, options, folder_);
  vornel::RunDrawing(ctx);
  inRun_ = false;
  return true;
}

void MapDocument::SetHome(float latRad, float lonRad) {
  if (pictureSettings_) return;  // the next run draws from the new home
  painter_.SetHome(latRad, lonRad);
  painter_.Proj().SetRange(settings_.RangeKm);
}

DxHome MapDocument::Home() const {
  const Projection& p = painter_.Proj();
  return DxHome{p.HomeLat(), p.HomeLon(), Options(settings_).inKm};
}

MapScale MapDocument::CurrentMapScale() const {
  if (scale_) return *scale_;
  // A run leaves its range in the map radius; before any run or load, the
  // scale a run would give at the current range makes the readout meaningful.
  const double radius = painter_.MapRadius();
  return RunMapScale(radius > 0 ? radius : PictureSettings().RangeKm);
}

std::optional<std::string> MapDocument::ReadoutAt(double px, double py) const {
  if (run_.Busy()) return std::nullopt;  // a run or a line-file reading is busy
  const MapPoint p = PixelToMap(CurrentMapScale(), px, py, picture_.DeviceWidth(), picture_.DeviceHeight());
  return MouseReadout(painter_.Proj(), Options(settings_).inKm, p.x, p.y);
}

namespace {
// In rim mode nothing may be drawn across the rim.
void RimLimit(MapPainter& painter, OverlayCommand cmd, const SettingsRecord& set) {
  painter.Proj().SetMaxDist(OverlayMaxDist(cmd, set, painter.Proj().MaxDist()));
}
}  // namespace

PointReadResult MapDocument::AddPointFile(const std::string& path, OverlayCommand cmd) {
  // What draws over a shown DX path line makes it part of the picture.
  painter_.KeepPath();
  // Where things go follows the picture; how they look, the settings.
  RimLimit(painter_, cmd, PictureSettings());
  const OverlayStyle style = StyleOf(cmd, settings_);
  painter_.SetForeColor(style.color);
  if (style.setsFont) {
    painter_.SetFont("Arial", style.fontSize, false);
    // The map stays visible around the letters.
    painter_.SetFontTransparent(true);
  }
  const int range = PictureSettings().RangeKm;
  PointReadResult r = ReadPointFile(path, [&](const PointRecord& p) {
    DrawPointMarker(painter_, p.lat, p.lon, LabelOf(cmd, p), style.side, range);
  });
  painter_.Flush();
  return r;
}

LineReadResult MapDocument::AddLineFile(const std::string& path, int32_t color, RunObserver& observer) {
  painter_.KeepPath();  // as for point files
  RimLimit(painter_, OverlayCommand::Lines, PictureSettings());
  painter_.SetForeColor(color);
  run_.Begin();
  LineReadResult r = ReadLineFile(path, settings_.OutlineDetail, [&](const LinePoint& p) {
    if (p.startsLine) {
      painter_.StartLine();
      painter_.Flush();
      observer.ProcessEvents();
      if (run_.StopRequested()) return false;
    }
    if (!p.onMap) {
      painter_.LiftPens();  // no place on Earth: the line breaks there
      return true;
    }
    if (p.afterSkipped) painter_.LiftPens();
    painter_.LineTo(p.lat, p.lon);
    return true;
  });
  painter_.Flush();
  observer.ProcessEvents();
  run_.Stop();
  return r;
}

Status MapDocument::SaveBitmap(const std::string& path) {
  const std::vector<uint32_t> px = ShownPixels();
  const int w = picture_.DeviceWidth();
  return SaveMapBitmap(path, PictureSettings(), px.data(), w, picture_.DeviceHeight(), static_cast<size_t>(w) * 4);
}

Status MapDocument::SavePng(const std::string& path) {
  const std::vector<uint32_t> px = ShownPixels();
  PngOptions png;
  png.dpi = picture_.LogicalDpi();
  return WritePng(path, px.data(), picture_.DeviceWidth(), picture_.DeviceHeight(), picture_.DeviceWidth(), png);
}

MapDocument::BitmapLoad MapDocument::LoadBitmap(const std::string& path) {
  if (PageOpen())
    return {Failure("A bitmap cannot be loaded while the printed page is open:\nthe page is scaled for the map it "
                    "prints. Eject the page first."),
            {}};
  MapBitmapLoad r = LoadMapBitmap(path);
  if (!r.status) return {r.status, {}};
  // A map picture is square; its own side is the surface's, whatever size
  // the record names (a picture saved at another screen resolution).
  const int side = r.image.width;
  const int twips = static_cast<int>(std::lround(side * 1440.0 / picture_.LogicalDpi()));
  if (r.image.height != side)
    return {Failure("Could not load " + path + ":\nthe picture is " + std::to_string(side) + " x " +
                    std::to_string(r.image.height) + " pixels; a map is square."),
            {}};
  if (picture_.TwipsToPixels(twips) != side)
    return {Failure("Could not load " + path + ":\nthe picture of " + std::to_string(side) +
                    " pixels a side is larger than a map can be."),
            {}};
  if (r.hasSettings) settings_ = r.settings;
  pictureSettings_ = settings_;
  painter_.SetUpSurfaces(twips, settings_.RangeKm);
  SetMapScale(RunMapScale(settings_.RangeKm));
  picture_.LoadPixels(r.image.pixels.data(), side, side, side);
  logLegendLines_ = 0;
  SetHomeFrom(painter_, settings_);
  painter_.Proj().SetMaxDist(kNoDistanceLimitKm);
  // The new picture shows no DX path line.
  painter_.LiftPens();
  painter_.DropPath();
  painter_.SetPathColor(~settings_.BackgroundColor & 0x00FFFFFF);
  return {{}, r.notice};
}

bool MapDocument::PrintDrawing(Surface& page, RunObserver& observer, RunOptions options) {
  if (inRun_) return false;
  painter_.OpenPage(page);
  return RunDrawing(observer, options);
}

void MapDocument::DrawDxPath(double lat, double lon) {
  dxPath_.Update(painter_, lat, lon, Options(PictureSettings()).rim);
}

void MapDocument::CloseDxPath() { dxPath_.Remove(painter_); }

Status MapDocument::StoreWindow(int16_t top, int16_t left, int16_t width, int16_t height) {
  return settingsFile_.StoreWindow(settings_, top, left, width, height);
}

void MapDocument::Close() { settingsFile_.Close(); }

}  // namespace vornel
