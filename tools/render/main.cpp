// vornel-render [--folder DIR] [--out FILE] [--timings] [ADDITION ...]
// Draws the map of DIR's "VRN.SET" and outline files, as "&Start" does, into
// a PNG or BMP image, then the additions in the order given, as the window's
// commands draw them. Exit status: 0 done, 1 the image could not be written,
// 2 bad arguments, a missing or damaged settings file or folder, or an
// addition's file that cannot be read.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "doc/map_document.h"
#include "dx/dx_info.h"
#include "dx/prefix_db.h"
#include "geo/locator.h"
#include "settings/record.h"
#include "settings/settings_file.h"
#include "io/files.h"

using namespace vornel;

namespace {

// The picture's resolution: 15 twips a pixel, so the default map window
// is 1000 pixels.
constexpr double kToolDpi = 96;

const char* const kUsage =
    "usage: vornel-render [--folder DIR] [--out FILE.png|FILE.bmp] [--pdf FILE.pdf [--landscape]] [--timings]\n"
    "                     [--points FILE] [--prefixes FILE] [--texts FILE] [--lines FILE[:RRGGBB]]\n"
    "                     [--dx PREFIX|LOCATOR] ...\n"
    "  --points, --prefixes, --texts  markers from a point file, alone, with prefixes, with texts\n"
    "  --lines                        lines from a line file (colour RRGGBB, black by default)\n"
    "  --dx PREFIX|LOCATOR            the path to a DX position, kept; prints its readout and long path\n"
    "  --out FILE.bmp                 also writes the settings companion FILE.VRN\n"
    "  --pdf FILE.pdf                 the print run on an A4 page (portrait, or --landscape)\n";

// Times the run's steps; inside the outline step every outline file is a
// step of its own, told apart by its status word.
class TimingObserver : public RunObserver {
 public:
  struct Step {
    std::string name;
    double ms;
  };
  std::vector<Step> steps;

  TimingObserver() { clock_.start(); }
  void Phase(const char* name) override {
    Begin(name);
    inOutlines_ = name == std::string("Outlines");
  }
  void SetStatus(const std::string& text) override {
    if (!inOutlines_) return;
    const std::string word = text.substr(0, text.find(' '));
    if (!word.empty() && word != current_) Begin(word);
  }
  double TotalMs() const { return clock_.nsecsElapsed() / 1e6; }

 private:
  void Begin(const std::string& name) {
    const double now = clock_.nsecsElapsed() / 1e6;
    if (!current_.empty()) steps.push_back({current_, now - started_});
    current_ = name;
    started_ = now;
  }
  QElapsedTimer clock_;
  std::string current_;
  double started_ = 0;
  bool inOutlines_ = false;
};

// What is drawn on the map after the run, in the order given.
struct Addition {
  enum Kind { Points, Prefixes, Texts, Lines, Dx } kind;
  std::string arg;  // the file, or the DX prefix or locator
  int32_t colour;   // lines: 0x00BBGGRR
  // A DX position: where, its readout, and whether it was typed as a
  // locator (which opens the whole globe, as the toolbar's locator box does).
  double lat = 0, lon = 0;
  bool locator = false;
  PrefixRecord record;
};

std::optional<Addition::Kind> AdditionKind(const QString& option) {
  if (option == "--points") return Addition::Points;
  if (option == "--prefixes") return Addition::Prefixes;
  if (option == "--texts") return Addition::Texts;
  if (option == "--lines") return Addition::Lines;
  if (option == "--dx") return Addition::Dx;
  return std::nullopt;
}

// "FILE:RRGGBB" into the file and the colour; a plain FILE keeps `colour`.
bool SplitColour(std::string& arg, int32_t& colour) {
  const size_t colon = arg.rfind(':');
  if (colon == std::string::npos || arg.size() - colon - 1 != 6) return true;
  const std::string hex = arg.substr(colon + 1);
  if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  const long rgb = std::strtol(hex.c_str(), nullptr, 16);
  colour = Rgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  arg.resize(colon);
  return true;
}

// A DX argument: a six-character locator, else a prefix of the folder's
// prefix list (letters in any case). The problem, or empty.
std::string ResolveDx(Addition& add, const std::string& folder, std::optional<PrefixList>& list) {
  std::string text = add.arg;
  bool invalid = true;
  if (text.size() == 6) LocatorToLatLon(add.lat, add.lon, text, invalid);
  if (!invalid) {
    add.locator = true;
    return {};
  }
  if (!list) {
    // Read in memory: a batch run writes no index file.
    std::string content, error;
    const std::string path = FindFileInFolder(folder, kPrefixListFileName);
    if (path.empty()) return "no prefix list " + JoinPath(folder, kPrefixListFileName) + " for --dx " + add.arg;
    if (!ReadTextFile(path, content, &error)) return "cannot read " + path + ": " + error;
    list = ParsePrefixList(content);
  }
  QString wanted = QString::fromStdString(add.arg).trimmed().toUpper();
  for (const PrefixRecord& rec : list->records) {
    if (QString::fromLatin1(rec.PrefixText()).trimmed().toUpper() != wanted) continue;
    add.record = rec;
    add.lat = rec.PrefixLat;
    add.lon = rec.PrefixLon;
    return {};
  }
  return "--dx " + add.arg + ": neither a locator nor a prefix of the prefix list";
}

// The DX readout as the status box shows it, a line for each of its lines,
// and the long path.
void PrintDx(const MapDocument& doc, const Addition& add) {
  const Projection& p = doc.Proj();
  const DxHome home{p.HomeLat(), p.HomeLon(), doc.Settings().RangeInKm == kTrue};
  std::string text = add.locator ? DxPositionReadout(home, add.lat, add.lon) : ShowDxInfo(home, add.record).Readout;
  for (char& c : text)
    if (c == '\r') c = '\n';
  std::printf("%s\n%s\n", text.c_str(), LongPathText(home, add.lat, add.lon).c_str());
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
    const LineReadResult r = doc.AddLineFile(add.arg, add.colour, observer);
    return r.opened ? std::string() : r.message;
  }
  const OverlayCommand cmd = add.kind == Addition::Points   ? OverlayCommand::Points
                             : add.kind == Addition::Prefixes ? OverlayCommand::Prefix
                                                              : OverlayCommand::Text;
  const PointReadResult r = doc.AddPointFile(add.arg, cmd);
  return r.opened ? std::string() : r.message;
}

int Fail(const std::string& message, int status) {
  std::fprintf(stderr, "vornel-render: %s\n", message.c_str());
  return status;
}

// Qt's notes about the session (no runtime folder and the like) are no
// concern of a command-line renderer; real problems still show.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  if (type == QtWarningMsg && text.startsWith("QStandardPaths:")) return;
  std::fprintf(stderr, "vornel-render: %s\n", qPrintable(text));
}

bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

}  // namespace

int main(int argc, char** argv) {
  qInstallMessageHandler(QuietMessages);
  // Fonts need a GUI application; without a display it runs offscreen.
  if (!HasDisplay() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);

  QString folder, out, pdf;
  bool timings = false, landscape = false;
  std::vector<Addition> additions;
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    if ((a == "--folder" || a == "--out" || a == "--pdf") && i + 1 < args.size()) {
      (a == "--folder" ? folder : a == "--out" ? out : pdf) = args[++i];
    } else if (a == "--landscape") {
      landscape = true;
    } else if (std::optional<Addition::Kind> kind = AdditionKind(a); kind && i + 1 < args.size()) {
      Addition add{*kind, args[++i].toStdString(), kLineColourInitial, 0, 0, false, {}};
      if (*kind == Addition::Lines && !SplitColour(add.arg, add.colour))
        return Fail("a line colour is six hex digits RRGGBB: " + add.arg, 2);
      additions.push_back(add);
    } else if (a == "--timings") {
      timings = true;
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      std::fputs(kUsage, stderr);
      return Fail("unknown or incomplete argument: " + a.toStdString(), 2);
    }
  }
  if (folder.isEmpty()) folder = QCoreApplication::applicationDirPath();
  // A print run alone writes no picture unless one is asked for.
  if (out.isEmpty() && pdf.isEmpty()) out = "map.png";
  if (landscape && pdf.isEmpty()) return Fail("--landscape goes with --pdf", 2);

  const QFileInfo dir(folder);
  if (!dir.isDir()) return Fail("no such folder: " + folder.toStdString(), 2);
  const QString suffix = QFileInfo(out).suffix().toLower();
  if (!out.isEmpty() && suffix != "png" && suffix != "bmp")
    return Fail("the output file must end in .png or .bmp: " + out.toStdString(), 2);

  const std::string folderPath = QDir::cleanPath(dir.absoluteFilePath()).toStdString();
  const std::string setPath = JoinPath(folderPath, kSettingsFileName);
  const QFileInfo setInfo(QString::fromStdString(setPath));
  if (!setInfo.isFile()) return Fail("no settings file " + setPath, 2);
  if (setInfo.size() < kRecordSize)
    return Fail("damaged settings file " + setPath + " (" + std::to_string(setInfo.size()) + " bytes, " +
                    std::to_string(kRecordSize) + " expected)",
                2);
  SettingsRecord settings;
  std::string error;
  if (!ReadRecordFile(setPath, settings, &error)) return Fail("cannot read " + setPath + ": " + error, 2);
  if (std::string problem = CheckRecord(settings); !problem.empty()) return Fail(setPath + ": " + problem, 2);

  // Every DX position is known before anything is drawn.
  std::optional<PrefixList> prefixes;
  for (Addition& add : additions) {
    if (add.kind != Addition::Dx) continue;
    if (std::string problem = ResolveDx(add, folderPath, prefixes); !problem.empty()) return Fail(problem, 2);
  }

  MapDocument doc(folderPath, kToolDpi);
  doc.UseSettings(settings);
  TimingObserver observer;
  RunOptions options;
  options.headingNumbers = settings.BeamHeadings == 1;
  // The print run draws the same map on an A4 page of a PDF file, with the
  // title block, and every addition on the page too.
  std::unique_ptr<QPdfWriter> writer;
  std::unique_ptr<PrinterPage> page;
  if (!pdf.isEmpty()) {
    writer = std::make_unique<QPdfWriter>(pdf);
    writer->setPageSize(QPageSize(QPageSize::A4));
    writer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    writer->setTitle(QStringLiteral("Vornel"));
    page = std::make_unique<PrinterPage>(writer.get());
    if (!page->IsOpen()) return Fail("cannot write " + pdf.toStdString(), 1);
    doc.PrintDrawing(*page, observer, options);
  } else {
    doc.RunDrawing(observer, options);
  }
  for (const Addition& add : additions) {
    if (std::string problem = Apply(doc, add, observer); !problem.empty()) return Fail(problem, 2);
  }
  if (page) {
    doc.ClosePage();
    if (!page->Finish()) return Fail("cannot write " + pdf.toStdString(), 1);
  }
  const double total = observer.TotalMs();

  if (suffix == "bmp") {
    // With its companion, so that the map loads in the window with working
    // readouts.
    if (!doc.SaveBitmap(out.toStdString(), &error)) return Fail(error, 1);
  } else if (!out.isEmpty() && !doc.Picture().Image().save(out, "PNG")) {
    return Fail("cannot write " + out.toStdString(), 1);
  }
  if (timings) {
    for (const TimingObserver::Step& step : observer.steps) std::printf("%-16s %8.1f ms\n", step.name.c_str(), step.ms);
    std::printf("%-16s %8.1f ms\n", "Total", total);
  }
  return 0;
}
