#pragma once
// What the main-window tests share: a window on the test's own folder that
// answers no dialog of its own, its commands by name, and its map as shown.
#include <QAction>
#include <QImage>
#include <QPointF>
#include <QPrinter>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "app/frm_map.h"

namespace vornel::test {

// Options for a window on `dir` that keeps its messages in `messages` and
// does not quit the test when it closes; the test adds the dialogs' answers.
inline MapWindowOptions WindowOptions(const QTemporaryDir& dir, QStringList& messages) {
  MapWindowOptions o;
  o.folder = dir.path();
  o.quitOnExit = false;
  o.message = [&messages](const QString& t) { messages << t; };
  return o;
}

// A print device that writes each job to the PDF file `nextFile` names.
inline std::function<std::unique_ptr<QPrinter>()> PdfPrinter(std::function<QString()> nextFile) {
  return [nextFile = std::move(nextFile)] {
    auto p = std::make_unique<QPrinter>();
    p->setOutputFormat(QPrinter::PdfFormat);
    p->setOutputFileName(nextFile());
    return p;
  };
}

// The window of `o`, shown, once the offscreen platform exposes it.
inline std::unique_ptr<frmMap> ShowWindow(const MapWindowOptions& o) {
  auto w = std::make_unique<frmMap>(o);
  w->show();
  if (!QTest::qWaitForWindowExposed(w.get())) qWarning("the window was not exposed");
  return w;
}

// A command of the window by its name; naming one it lacks stops the test.
inline QAction* Command(const frmMap& w, const char* name) {
  auto* a = w.findChild<QAction*>(name);
  if (!a) qFatal("no command %s", name);
  return a;
}

inline QWidget* MapWidget(const frmMap& w) { return w.findChild<QWidget*>("picMapChild"); }

// What the window shows of the map, with all that lies over the picture.
inline QImage ShownMap(const frmMap& w) {
  return MapWidget(w)->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Where a place is on the picture, at the scale of the last run.
inline QPointF MapPixel(frmMap& w, double lat, double lon) {
  MapDocument& doc = w.Document();
  const Projected p = doc.Proj().Project(lat, lon);
  const double side = doc.Picture().DeviceWidth();
  const double k = side / (2.4 * doc.Settings().RangeKm);
  return {side / 2 + p.x * k, side / 2 - p.y * k};
}

}  // namespace vornel::test
