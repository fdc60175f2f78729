// vornel-render [OPTION]... (options.cpp lists them)
// Draws the map of DIR's "VRN.SET" and outline files, as "&Start" does, into
// a PNG or BMP image, then the additions in the order given, as the window's
// commands draw them. The picture path links no Qt; a print run onto a PDF
// page needs Qt's vector page and is done by vornel-render-pdf (this file
// built with VORNEL_RENDER_PDF, with the shared libraries), which
// vornel-render starts for --pdf; for --rotator too, which needs Hamlib.
// Without a settings file the defaults are used; --home, --range and --set
// change the settings in memory only.
// Exit status: 0 done, 1 a file could not be written, 2 bad arguments or
// values, a damaged settings file or a missing folder, an addition's file that
// cannot be read, an unknown prefix or an invalid locator.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "document/map_document.h"
#include "dx/country_file.h"
#include "dx/dx_info.h"
#include "dx/dx_target.h"
#include "dx/headings.h"
#include "dx/prefix_db.h"
#include "io/file_ops.h"
#include "io/files.h"
#include "io/places.h"
#include "render/png_writer.h"
#include "render/raster_font.h"
#include "settings/map_options.h"
#include "settings/record.h"
#include "settings/settings_file.h"
#include "settings/settings_text.h"
#include "tools/render/options.h"

#ifdef VORNEL_RENDER_PDF
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include "render/qt_night.h"
#include "render/qt_surface.h"
#include "tools/render/rotator_command.h"
#endif

using namespace vornel;
namespace fs = std::filesystem;

namespace {

// The picture's resolution: 15 twips a pixel, so the default map window
// is 1000 pixels.
constexpr double kToolDpi = 96;

// Times the run's steps; inside the outline step every outline file is a
// step of its own, told apart by its status word.
class TimingObserver : public RunObserver {
 public:
  struct Step {
    std::string name;
    double ms;
  };
  std::vector<Step> steps;

  void Phase(const char* name) override {
    Begin(name);
    inOutlines_ = name == std::string("Outlines");
  }
  bool TakesEvents() const override { return false; }
  void SetStatus(const std::string& text) override {
    if (!inOutlines_) return;
    const std::string word = text.substr(0, text.find(' '));
    if (!word.empty() && word != current_) Begin(word);
  }
  double NowMs() const { return std::chrono::duration<double, std::milli>(Clock::now() - start_).count(); }
  void Begin(const std::string& name) {
    const double now = NowMs();
    if (!current_.empty()) steps.push_back({current_, now - started_});
    current_ = name;
    started_ = now;
  }

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point start_ = Clock::now();
  std::string current_;
  double started_ = 0;
  bool inOutlines_ = false;
};

// The country file of the folder for call signs; empty without one. What
// its reading reports is told, and what it kept still serves.
CountryFile ReadCountries(const std::string& folder) {
  CountryFile file;
  const std::string path = FindFileInFolder(folder, kCountryFileName);
  if (path.empty()) return file;
  if (const Status s = file.Read(path); !s) std::fprintf(stderr, "vornel-render: %s\n", s.message.c_str());
  return file;
}

// A DX argument: a six-character locator, else a prefix of the folder's
// prefix list (letters in any case), else a call sign by its country file.
// The problem, or empty.
std::string ResolveDx(Addition& add, const std::string& folder, std::optional<PrefixList>& list,
                      std::optional<CountryFile>& countries) {
  if (!list) {
    // Read in memory: a batch run writes no index file.
    list.emplace();
    if (const std::string path = FindFileInFolder(folder, kPrefixListFileName); !path.empty()) {
      const Expected<std::string> content = ReadTextFile(path);
      if (!content) return "cannot read " + path + ": " + content.message();
      *list = ParsePrefixList(*content);
      // Left-out records are named, and the good ones still serve.
      if (const Status s = ListStatus(*list, path); !s) std::fprintf(stderr, "vornel-render: %s\n", s.message.c_str());
    }
  }
  if (!countries) countries = ReadCountries(folder);
  const Expected<DxTarget> target = ResolveDxTarget(add.arg, &list->records, &*countries);
  if (!target) {
    if (list->records.empty() && countries->Countries().empty())
      return "no prefix list " + JoinPath(folder, kPrefixListFileName) + " and no country file for --dx " + add.arg;
    // The reason names the text as it was read (in capitals) or not at all.
    const std::string& why = target.message();
    std::string upper = add.arg;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return why.rfind(upper, 0) == 0 ? "--dx " + why : "--dx " + add.arg + ": " + why;
  }
  add.target = *target;
  add.lat = target->lat;
  add.lon = target->lon;
  add.locator = target->kind == DxTarget::Kind::Locator;
  add.record = target->record;
  return {};
}

// The DX readout as the status box shows it, a line for each of its lines,
// with the long path last.
void PrintDx(const MapDocument& doc, const Addition& add) {
  std::printf("%s\n", WithLineBreaks(DxTargetReadout(doc.Home(), add.target)).c_str());
}

// Draws one addition; the problem, or empty.
std::string Apply(MapDocument& doc, const Addition& add, RunObserver& observer) {
  if (add.kind == Addition::Dx) {
    // As the toolbar draws it, followed by "Keep line".
    if (add.locator) doc.OpenWholeGlobe();
    doc.DrawDxPath(add.lat, add.lon);
    doc.KeepDxLine();
    PrintDx(doc, add);
    return {};
  }
  if (add.kind == Addition::Lines) {
    const LineReadResult r = doc.AddLineFile(add.arg, add.color, observer);
    return r.status.message;
  }
  if (add.kind == Addition::Log) {
    const MapDocument::LogShown r = doc.AddLogFile(add.arg);
    if (r.status) std::fprintf(stderr, "vornel-render: %s: %s\n", add.arg.c_str(), r.summary.c_str());
    return r.status.message;
  }
  const OverlayCommand cmd = add.kind == Addition::Points   ? OverlayCommand::Points
                             : add.kind == Addition::Prefixes ? OverlayCommand::Prefix
                                                              : OverlayCommand::Text;
  const PointReadResult r = doc.AddPointFile(add.arg, cmd);
  if (const std::string report = PointReadReport(r, add.arg); !report.empty())
    std::fprintf(stderr, "vornel-render: %s\n", report.c_str());
  return r.status.message;
}

int Fail(const std::string& message, int status) {
  std::fprintf(stderr, "vornel-render: %s\n", message.c_str());
  return status;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

#ifdef VORNEL_RENDER_PDF
// Qt's notes about the session (no runtime folder and the like) are no
// concern of a command-line renderer; real problems still show.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  if (type == QtWarningMsg && text.startsWith("QStandardPaths:")) return;
  std::fprintf(stderr, "vornel-render: %s\n", qPrintable(text));
}
#endif

}  // namespace

int main(int argc, char** argv) {
  // The map's font is looked up while the arguments, settings and data are read.
  PrefetchMatchedFonts();
  ToolArgs args;
  if (const std::optional<int> status = ParseArguments(argc, argv, args)) return *status;
  // The data and the settings: DIR, the program's folder, or an installed
  // program's data and the user's settings folder.
  const ProgramPlaces places = DecidePlaces(ProcessPlaceInputs(args.folder));
  // A print run alone writes no picture unless one is asked for.
  if (args.out.empty() && args.pdf.empty()) args.out = "map.png";
  if (args.landscape && args.pdf.empty()) return Fail("--landscape goes with --pdf", 2);
  if (!args.turn.empty() && args.rotator.empty()) return Fail("--turn goes with --rotator", 2);
  const auto isDx = [](const Addition& add) { return add.kind == Addition::Dx; };
  if (!args.rotator.empty() && std::none_of(args.additions.begin(), args.additions.end(), isDx))
    return Fail("--rotator needs a --dx target", 2);
  const std::string suffix = Lower(fs::path(args.out).extension().string());
  if (!args.out.empty() && suffix != ".png" && suffix != ".bmp")
    return Fail("the output file must end in .png or .bmp: " + args.out, 2);

#ifndef VORNEL_RENDER_PDF
  if (!args.pdf.empty() || !args.rotator.empty()) {
    // The page needs Qt, the rotator Hamlib: the renderer with the shared
    // libraries takes over with the same arguments.
    const std::string pdfTool = PdfRendererPath(ExecutableFolder());
    argv[0] = const_cast<char*>(pdfTool.c_str());
    ::execv(pdfTool.c_str(), argv);
    return Fail("cannot start " + pdfTool + (args.pdf.empty() ? " for --rotator" : " for --pdf"), 2);
  }
#endif

  std::error_code ec;
  if (!fs::is_directory(places.dataFolder, ec)) return Fail("no such folder: " + places.dataFolder, 2);
  const std::string folderPath = fs::absolute(places.dataFolder, ec).lexically_normal().string();
  const std::string setPath = JoinPath(fs::absolute(places.settingsFolder, ec).lexically_normal().string(), kSettingsFileName);
  SettingsRecord settings;
  const bool defaults = !fs::exists(fs::symlink_status(setPath, ec));
  if (!defaults) {
    if (!fs::is_regular_file(setPath, ec)) return Fail("the settings file " + setPath + " is not a file", 2);
    const auto setSize = fs::file_size(setPath, ec);
    if (ec || setSize < kRecordSize)
      return Fail("damaged settings file " + setPath + " (" + std::to_string(ec ? 0 : setSize) + " bytes, " +
                      std::to_string(kRecordSize) + " expected)",
                  2);
    const Expected<SettingsRecord> read = ReadRecordFile(setPath);
    if (!read) return Fail("cannot read " + setPath + ": " + read.message(), 2);
    settings = *read;
    if (const Status check = CheckRecord(settings); !check) return Fail(setPath + ": " + check.message, 2);
  }
  for (const SettingChange& change : args.settings) {
    const Status s = change.option == "--home"    ? SetHomeText(settings, change.value)
                     : change.option == "--range" ? SetFieldText(settings, "RangeKm", change.value)
                                                  : SetFieldLine(settings, change.value);
    if (!s) return Fail(change.option + " " + (change.option == "--set" ? "" : change.value + ": ") + s.message, 2);
  }
  // Nothing is written: the defaults serve this run only. Said once the
  // options are known to be good, so that a refusal stays one line.
  if (defaults)
    std::fprintf(stderr, "vornel-render: no settings file %s; the default settings are used\n", setPath.c_str());
  if (args.showSettings) {
    std::fputs(SettingsText(settings).c_str(), stdout);
    return 0;
  }

  if (args.csv && !args.headings) return Fail("--csv goes with --headings", 2);
  const bool anyDx = std::any_of(args.additions.begin(), args.additions.end(),
                                 [](const Addition& a) { return a.kind == Addition::Dx; });
  if (args.longPath && !anyDx) return Fail("--long-path goes with --dx", 2);

  // Every DX position is known before anything is drawn.
  std::optional<PrefixList> prefixes;
  std::optional<CountryFile> countries;
  for (Addition& add : args.additions) {
    if (add.kind != Addition::Dx) continue;
    if (std::string problem = ResolveDx(add, folderPath, prefixes, countries); !problem.empty())
      return Fail(problem, 2);
  }

  // The projection's tables are built on another processor while the
  // document sets up its picture.
  if (!args.headings) MapDocument::PrefetchHome(settings);
  MapDocument doc(folderPath, kToolDpi);
  doc.UseSettings(settings);
  if (args.headings) {
    // The list from home of the settings, in their unit; no map.
    if (!countries) countries = ReadCountries(folderPath);
    if (countries->Countries().empty())
      return Fail("no country file " + JoinPath(folderPath, kCountryFileName) + " for --headings", 2);
    const std::vector<HeadingRow> rows = HeadingRows(*countries, doc.Home());
    const std::string text = args.csv ? HeadingCsv(rows, doc.Home()) : HeadingTable(rows, doc.Home());
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
      return Fail("cannot write the list", 1);
    return 0;
  }
#ifdef VORNEL_RENDER_PDF
  if (!args.rotator.empty()) {
    // A turn draws nothing: the last DX target's bearing from home, as the
    // readout gives it, or its long path's.
    const Addition& dx = *std::find_if(args.additions.rbegin(), args.additions.rend(), isDx);
    const double bearing = doc.Proj().DistanceBearing(dx.lat, dx.lon).bearingDeg;
    const bool longPath = args.turn == "long";
    return TurnRotatorCommand(args.rotator, longPath ? bearing + 180 : bearing, longPath ? "Long" : "Short");
  }
#endif
  doc.SetDxLongPath(args.longPath);
  TimingObserver observer;
  RunOptions options;
  options.headingNumbers = Options(settings).rim;

#ifdef VORNEL_RENDER_PDF
  // The print run draws the same map on an A4 page of a PDF file, with the
  // title block, and every addition on the page too.
  qInstallMessageHandler(QuietMessages);
  // Fonts need a GUI application; without a display it runs offscreen.
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // The writer fills a temporary file that replaces the PDF once complete.
  FileReplacement pdfFile;
  if (const Status s = pdfFile.Begin(args.pdf); !s) return Fail("cannot write " + args.pdf + ": " + s.message, 1);
  QPdfWriter writer(QString::fromStdString(pdfFile.TempPath()));
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageOrientation(args.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  writer.setTitle(QStringLiteral("Vornel"));
  PrinterPage page(&writer);
  if (!page.IsOpen()) return Fail("cannot write " + args.pdf, 1);
  doc.PrintDrawing(page, observer, options);
#else
  doc.RunDrawing(observer, options);
#endif
  for (const Addition& add : args.additions) {
    if (std::string problem = Apply(doc, add, observer); !problem.empty()) return Fail(problem, 2);
  }
  doc.SetGreyLine(args.greyLine);
#ifdef VORNEL_RENDER_PDF
  // The night over everything on the page, as over the picture.
  if (args.greyLine) DrawNightOnPage(page, doc.Proj(), doc.Painter().MapRadius(), *args.greyLine);
  doc.ClosePage();
  if (!page.Finish()) return Fail("cannot write " + args.pdf, 1);
  if (const Status s = pdfFile.Commit("%%EOF"); !s) return Fail("cannot write " + args.pdf + ": " + s.message, 1);
#endif

  if (const std::string& fontProblem = doc.Picture().FontError(); !fontProblem.empty())
    std::fprintf(stderr, "vornel-render: %s\n", fontProblem.c_str());
  observer.Phase("Write");
  RasterSurface& picture = doc.Picture();
  if (suffix == ".bmp") {
    // With its companion, so that the map loads in the window with working
    // readouts.
    if (const Status saved = doc.SaveBitmap(args.out); !saved) return Fail(saved.message, 1);
  } else if (!args.out.empty()) {
    // Without the grey line the picture is what is shown: it is written as
    // it is, without a 4 MB copy.
    std::vector<uint32_t> shaded;
    const uint32_t* px = picture.Pixels().data();
    if (doc.GreyLine()) {
      shaded = doc.ShownPixels();
      px = shaded.data();
    }
    PngOptions png;
    png.dpi = picture.LogicalDpi();
    if (const Status written =
            WritePng(args.out, px, picture.DeviceWidth(), picture.DeviceHeight(), picture.DeviceWidth(), png);
        !written)
      return Fail(written.message, 1);
  }
  observer.Phase("");
  if (args.timings) {
    for (const TimingObserver::Step& step : observer.steps) std::printf("%-16s %8.1f ms\n", step.name.c_str(), step.ms);
    std::printf("%-16s %8.1f ms\n", "Total", observer.NowMs());
  }
#ifndef VORNEL_RENDER_PDF
  // The picture is written, synced and in place: nothing is left to do but
  // free memory and stop the drawing thread, which the exit does at once.
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(0);
#else
  return 0;
#endif
}
