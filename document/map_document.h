#pragma once
// The map document: the settings (record and file), the map picture with its
// painter and scale, the run state, and the operations the front ends call
// on them. The window and the headless renderer both drive one of these.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/overlay_files.h"
#include "document/readout.h"
#include "dx/dx_info.h"
#include "log/qso_log.h"
#include "render/draw_context.h"
#include "render/grey_line.h"
#include "render/map_painter.h"
#include "render/markers.h"
#include "render/raster_surface.h"
#include "settings/record.h"
#include "settings/settings_file.h"

namespace vornel {

class MapDocument {
 public:
  // `folder`: the program's folder (settings, outline files). `logicalDpi`
  // fixes twips to pixels and font sizes on the picture. Nothing here needs
  // Qt: the printer page comes from the front end.
  MapDocument(std::string folder, double logicalDpi);
  // The map data from `dataFolder`, "VRN.SET" in `settingsFolder` (an
  // installed program keeps them apart; see io/places.h).
  MapDocument(std::string dataFolder, std::string settingsFolder, double logicalDpi);
  MapDocument(const MapDocument&) = delete;
  MapDocument& operator=(const MapDocument&) = delete;
  ~MapDocument();

  // The map data's folder, and the folder of the settings file.
  const std::string& Folder() const { return folder_; }
  const std::string& SettingsFolder() const { return settingsFolder_; }

  // The settings file: created with the defaults when missing, then kept
  // open; the picture starts blank at the map window size. Never fails
  // hard: a failed status says what went wrong, and the defaults (or what
  // could be read) are in force.
  Status OpenSettingsFile();
  // Takes a record read elsewhere (the headless renderer reads it itself).
  void UseSettings(const SettingsRecord& rec);
  // For a program that knows its settings before it makes its document:
  // with a processor to spare, the projection's tables for their home are
  // built meanwhile (while the document sets up its picture).
  static void PrefetchHome(const SettingsRecord& rec);
  // While nothing runs: readies the picture for the first run (its fresh
  // pages, the glyphs of the rim's numbers and of the legend), which would
  // otherwise take that run several milliseconds longer.
  void PrepareFirstRun();
  SettingsRecord& Settings() { return settings_; }
  const SettingsRecord& Settings() const { return settings_; }
  SettingsFile& SettingsChannel() { return settingsFile_; }
  // The range was changed in the settings dialog since the last run.
  bool RangeChanged() const { return rangeChanged_; }
  void SetRangeChanged(bool changed) { rangeChanged_ = changed; }

  // The picture: plain pixels, which the window shows and the files take.
  RasterSurface& Picture() { return picture_; }
  MapPainter& Painter() { return painter_; }
  const Projection& Proj() const { return painter_.Proj(); }
  // Home for the projection (radians) at the range of the settings, as the
  // settings dialog's Save puts it in force. On a drawn or loaded picture
  // it waits for the next run: the picture is measured from its own home.
  void SetHome(float latRad, float lonRad);
  // The record the picture was drawn or loaded with: the readout, the
  // overlays, the DX path and a saved bitmap's companion take home, range
  // and rim from it, so that a picture is never measured with the settings
  // of another. Before the first run or load it is the settings in force.
  const SettingsRecord& PictureSettings() const { return pictureSettings_ ? *pictureSettings_ : settings_; }
  // Home as the DX readouts measure from it: the projection's home and the
  // unit of the settings.
  DxHome Home() const;
  RunState& Run() { return run_; }
  bool Busy() const { return run_.Busy(); }

  // One drawing run on the picture, as "&Start" performs it. False (and
  // nothing done) while an earlier run has not returned yet: a stopped run
  // may still be finishing inside its last checkpoint.
  bool RunDrawing(RunObserver& observer, RunOptions options);
  // Asks the run in progress to stop at its next checkpoint.
  void RequestStop() { run_.Stop(); }

  // The picture's scale for the readout. A bitmap load sets it; a run
  // drops it and uses its own range.
  void SetMapScale(const MapScale& scale) { scale_ = scale; }
  void ClearMapScale() { scale_.reset(); }
  MapScale CurrentMapScale() const;
  // The mouse readout for a press at (px, py) pixels from the picture's
  // top-left corner; no value while a run is busy or when nothing changes.
  std::optional<std::string> ReadoutAt(double px, double py) const;

  // The user's overlays, drawn on the map as it is (after a run or a bitmap
  // load) and, while a page is open, on the page. A point file with one of
  // the point commands: markers, with the prefixes or the texts beside them.
  PointReadResult AddPointFile(const std::string& path, OverlayCommand cmd);
  // A line file in `colour`; busy while it reads, so the readout is off and
  // a stop request (Esc) ends it at the next line start.
  LineReadResult AddLineFile(const std::string& path, int32_t color, RunObserver& observer);

  // The DX path from home: moved to a DX position (in rim mode a position
  // beyond the range ends on the rim), kept as part of the picture, or
  // removed when the toolbar closes.
  void DrawDxPath(double lat, double lon);
  void KeepDxLine() { DxPath::Keep(painter_); }
  // The long way round beside the DX path (see DxPath::SetLongPath).
  void SetDxLongPath(bool on) { dxPath_.SetLongPath(painter_, on); }
  bool DxLongPath() const { return dxPath_.LongPath(); }
  void CloseDxPath();
  // The shown (not yet kept) DX path line, for the window to draw over the
  // picture: its ends in the picture's pixels, and its colour.
  std::optional<MapPainter::DeviceLine> ShownDxLine() const { return painter_.ShownPathOnPicture(); }
  int32_t DxLineColor() const { return painter_.PathColor(); }
  // The shown line's long way round, when asked for, in the same pixels.
  std::vector<MapPainter::DeviceLine> ShownDxLongPath() const { return painter_.ShownLongPathOnPicture(); }
  // Every place on the globe passes the projection's cosine test (a typed
  // locator may lie near the antipode).
  void OpenWholeGlobe() { painter_.Proj().SetCosLimit(-1); }

  // "&Save as bmp": the picture as a Windows bitmap under `path` with its
  // companion (the picture's record) beside it.
  Status SaveBitmap(const std::string& path);
  // The picture as a PNG file (the pixels alone, at the picture's
  // resolution), written as vornel-render writes it.
  Status SavePng(const std::string& path);
  // "&Load bmp": the bitmap becomes the picture, at its own size, scaled
  // as a run scales a map of the range it was drawn at. With a companion
  // its settings are taken into memory ("VRN.SET" is not changed); without
  // one the settings in force stand for the picture's. Home, the limits
  // and the pens are set for the loaded map. Nothing changes when the
  // bitmap cannot be read, is not square, or the printed page is open (its
  // scale belongs to the map it prints).
  struct BitmapLoad {
    Status status;       // failed: nothing changed; the message box text
    std::string notice;  // loaded: for an information box ("" for none)
  };
  BitmapLoad LoadBitmap(const std::string& path);

  // "&Print": the drawing run on the picture and on `page`, which gets its
  // title block when the layers are done (before the observer's
  // PageComplete). The page stays open for overlays until ClosePage.
  bool PrintDrawing(Surface& page, RunObserver& observer, RunOptions options);
  void ClosePage() { painter_.ClosePage(); }
  bool PageOpen() const { return painter_.Printing(); }

  // The grey line over the picture for a moment in UTC (seconds since the
  // epoch), or none. The picture itself stays without it, so the shade can
  // follow the clock; what is shown and saved gets it (ShownPixels), and
  // the printed page gets it when the front end finishes the page.
  void SetGreyLine(std::optional<int64_t> utcSeconds) { greyLine_ = utcSeconds; }
  const std::optional<int64_t>& GreyLine() const { return greyLine_; }
  // The picture as shown and saved: a copy, shaded while the grey line is on.
  std::vector<uint32_t> ShownPixels();
  // Shades a copy of the picture's pixels in place (nothing while off).
  void ShadeShown(uint32_t* pixels);

  // "Show &log...": the QSOs of an ADIF log at their places, ringed in
  // their bands' colours, on the picture and (while printing) the page, with
  // a legend of its bands under those of the logs shown before on this
  // picture. Calls are placed by the folder's country file or prefix list.
  struct LogShown {
    Status status;        // failed: the file could not be read, nothing drawn
    std::string summary;  // what was marked and what skipped, and why
  };
  LogShown AddLogFile(const std::string& path);

  // The window geometry into record 1 (read back first), in twips.
  Status StoreWindow(int16_t top, int16_t left, int16_t width, int16_t height);
  // Closes the settings file.
  void Close();

 private:
  std::string folder_;
  std::string settingsFolder_;
  SettingsRecord settings_;
  SettingsFile settingsFile_;
  bool rangeChanged_ = false;
  RasterSurface picture_;
  MapPainter painter_{picture_};
  RunState run_;
  DxPath dxPath_;
  bool inRun_ = false;
  std::optional<MapScale> scale_;
  std::optional<SettingsRecord> pictureSettings_;
  std::optional<int64_t> greyLine_;
  NightShade night_;
  // Legend lines the logs shown on this picture take; the call rules.
  int logLegendLines_ = 0;
  std::optional<CallLookup> calls_;
};

}  // namespace vornel
