// vornel-render [--folder DIR] [--out FILE] [--timings]
// Draws the map of DIR's "VRN.SET" and outline files, as "&Start" does, into
// a PNG or BMP image. Exit status: 0 done, 1 the image could not be
// written, 2 bad arguments or a missing or damaged settings file or folder.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "doc/map_document.h"
#include "settings/record.h"
#include "settings/settings_file.h"
#include "io/files.h"

using namespace vornel;

namespace {

// The picture's resolution: 15 twips a pixel, so the default map window
// is 1000 pixels.
constexpr double kToolDpi = 96;

const char* const kUsage = "usage: vornel-render [--folder DIR] [--out FILE] [--timings]\n";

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

  QString folder, out = "map.png";
  bool timings = false;
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    if ((a == "--folder" || a == "--out") && i + 1 < args.size()) {
      (a == "--folder" ? folder : out) = args[++i];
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

  const QFileInfo dir(folder);
  if (!dir.isDir()) return Fail("no such folder: " + folder.toStdString(), 2);
  const QString suffix = QFileInfo(out).suffix().toLower();
  const char* format = suffix == "png" ? "PNG" : suffix == "bmp" ? "BMP" : nullptr;
  if (!format) return Fail("the output file must end in .png or .bmp: " + out.toStdString(), 2);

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

  MapDocument doc(folderPath, kToolDpi);
  doc.UseSettings(settings);
  TimingObserver observer;
  RunOptions options;
  options.headingNumbers = settings.BeamHeadings == 1;
  doc.RunDrawing(observer, options);
  const double total = observer.TotalMs();

  if (!doc.Picture().Image().save(out, format)) return Fail("cannot write " + out.toStdString(), 1);
  if (timings) {
    for (const TimingObserver::Step& step : observer.steps) std::printf("%-16s %8.1f ms\n", step.name.c_str(), step.ms);
    std::printf("%-16s %8.1f ms\n", "Total", total);
  }
  return 0;
}
