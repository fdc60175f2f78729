#pragma once
// A folder for vornel-render to draw from, and reading what it writes.
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include "geo/constants.h"
#include "geo/projection.h"
#include "settings/record.h"
#include "settings/settings_file.h"

namespace vornel::test {

// The settings without meridians and heading lines, so that only what a
// test draws marks the map, and the prefix list `prefixes`.
struct ToolFolder {
  QTemporaryDir dir;
  SettingsRecord set;
  explicit ToolFolder(const QByteArray& prefixes) {
    set.LinesMeridians = kFalse;
    set.HeadingLines = 0;
    QVERIFY(WriteRecordFile(Path("VRN.SET").toStdString(), set));
    QFile f(Path("prefix.dat"));
    if (f.open(QIODevice::WriteOnly)) f.write(prefixes);
  }
  QString Path(const QString& name) const { return dir.filePath(name); }
  // The home of the settings as the map holds it, every place drawn.
  Projection Proj() const {
    Projection p(static_cast<float>(set.CenterLat * RadPerDeg), static_cast<float>(set.CenterLon * RadPerDeg));
    p.SetCosLimit(-1);
    return p;
  }
};

inline QImage Rgb32(const QString& path) { return QImage(path).convertToFormat(QImage::Format_RGB32); }

// The single page of `pdf` at `dpi` through pdftoppm, kept as `pngBase`.png;
// null when pdftoppm fails.
inline QImage PdfPage(const QString& pdftoppm, const QString& pdf, int dpi, const QString& pngBase) {
  QProcess raster;
  raster.start(pdftoppm, {"-r", QString::number(dpi), "-png", "-singlefile", pdf, pngBase});
  if (!raster.waitForFinished(60000) || raster.exitStatus() != QProcess::NormalExit || raster.exitCode() != 0) return {};
  return Rgb32(pngBase + ".png");
}

}  // namespace vornel::test
