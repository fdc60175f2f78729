// Where the program reads its map data and keeps its settings: a folder
// given, a folder with the program and its data, an installed program.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "io/places.h"

using namespace vornel;

namespace {

void Touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
}

}  // namespace

class TestIoPlaces : public QObject {
  Q_OBJECT
 private slots:
  // A tree: PREFIX/bin holds the program (PREFIX/lib/vornel a helper, in
  // the rows so named); `files` are made under PREFIX.
  // Expected folders are given relative to PREFIX ("-" for the home's).
  void decide_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("folderOption");
    QTest::addColumn<QString>("xdg");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<bool>("installed");
    const QStringList installedTree{"share/vornel/mapper.pnt", "share/vornel/prefix.dat"};
    QTest::newRow("build tree without data") << QStringList{} << "" << "" << "bin" << "bin" << false;
    QTest::newRow("data beside the program") << QStringList{"bin/prefix.dat"} << "" << "" << "bin" << "bin" << false;
    QTest::newRow("beside wins over installed") << (installedTree + QStringList{"bin/mapper.pnt"}) << ""
                                                << "" << "bin" << "bin" << false;
    QTest::newRow("installed, XDG_CONFIG_HOME") << installedTree << "" << "XDG" << "share/vornel" << "XDG/vornel"
                                                << true;
    QTest::newRow("installed, no XDG_CONFIG_HOME")
        << installedTree << "" << "" << "share/vornel" << "-/.config/vornel" << true;
    QTest::newRow("installed, relative XDG_CONFIG_HOME")
        << installedTree << "" << "relative/cfg" << "share/vornel" << "-/.config/vornel" << true;
    QTest::newRow("installed helper") << (installedTree + QStringList{"lib/vornel/vornel-render-pdf"}) << ""
                                      << "XDG" << "share/vornel" << "XDG/vornel" << true;
    QTest::newRow("--folder on an installed program")
        << installedTree << "mine/" << "XDG" << "mine" << "mine" << false;
  }
  void decide() {
    QFETCH(QStringList, files);
    QFETCH(QString, folderOption);
    QFETCH(QString, xdg);
    QFETCH(QString, data);
    QFETCH(QString, settings);
    QFETCH(bool, installed);
    QTemporaryDir prefix, home;
    QVERIFY(QDir(prefix.path()).mkpath("bin"));
    for (const QString& f : files) Touch(prefix.filePath(f));
    auto absolute = [&](const QString& rel) {
      return rel.startsWith("-/") ? home.path() + rel.mid(1) : prefix.filePath(rel);
    };
    PlaceInputs in;
    const bool helper = QString(QTest::currentDataTag()).contains("helper");
    in.programFolder = prefix.filePath(helper ? "lib/vornel" : "bin").toStdString();
    in.folderOption = folderOption.isEmpty() ? std::string() : absolute(folderOption).toStdString();
    in.xdgConfigHome = xdg.isEmpty() ? std::string() : xdg.contains('/') ? xdg.toStdString() : absolute(xdg).toStdString();
    in.home = home.path().toStdString();
    const ProgramPlaces p = DecidePlaces(in);
    QCOMPARE(QString::fromStdString(p.dataFolder), absolute(data));
    QCOMPARE(QString::fromStdString(p.settingsFolder), absolute(settings));
    QCOMPARE(p.installed, installed);
    // Installed is where the program lives, whatever --folder says.
    const bool beside = files.contains("bin/mapper.pnt") || files.contains("bin/prefix.dat");
    QCOMPARE(IsInstalledProgram(in.programFolder), !beside && files.contains("share/vornel/mapper.pnt"));
  }

  // The manual's page beside the program, else installed; the PDF renderer
  // likewise.
  void manualAndHelper() {
    QTemporaryDir prefix;
    const QString bin = prefix.filePath("bin");
    QVERIFY(QDir().mkpath(bin));
    PlaceInputs in;
    in.programFolder = bin.toStdString();
    QCOMPARE(DecidePlaces(in).manual, std::string());
    QCOMPARE(QString::fromStdString(PdfRendererPath(in.programFolder)), bin + "/vornel-render-pdf");
    Touch(prefix.filePath("share/doc/vornel/vornel.html"));
    Touch(prefix.filePath("lib/vornel/vornel-render-pdf"));
    QCOMPARE(QString::fromStdString(DecidePlaces(in).manual), prefix.filePath("share/doc/vornel/vornel.html"));
    QCOMPARE(QString::fromStdString(PdfRendererPath(in.programFolder)), prefix.filePath("lib/vornel/vornel-render-pdf"));
    Touch(bin + "/vornel.html");
    Touch(bin + "/vornel-render-pdf");
    QCOMPARE(QString::fromStdString(DecidePlaces(in).manual), bin + "/vornel.html");
    QCOMPARE(QString::fromStdString(PdfRendererPath(in.programFolder)), bin + "/vornel-render-pdf");
  }

  // The user's settings folder is made at the first start, private; a
  // folder given is left to its owner; a file in the way is reported.
  void makeSettingsFolder() {
    QTemporaryDir dir;
    ProgramPlaces user;
    user.installed = true;
    user.settingsFolder = dir.filePath("config/vornel").toStdString();
    QVERIFY(MakeSettingsFolder(user));
    QVERIFY(QFileInfo(dir.filePath("config/vornel")).isDir());
    QCOMPARE(QFileInfo(dir.filePath("config/vornel")).permissions() & (QFile::ReadGroup | QFile::ReadOther),
             QFile::Permissions());
    QVERIFY(MakeSettingsFolder(user));  // there already

    ProgramPlaces given;
    given.settingsFolder = dir.filePath("not/made").toStdString();
    QVERIFY(MakeSettingsFolder(given));
    QVERIFY(!QFileInfo::exists(dir.filePath("not")));

    Touch(dir.filePath("file"));
    user.settingsFolder = dir.filePath("file/vornel").toStdString();
    const Status made = MakeSettingsFolder(user);
    QVERIFY(!made);
    QVERIFY2(QString::fromStdString(made.message).contains(dir.filePath("file/vornel")), made.message.c_str());
  }
};

QTEST_MAIN(TestIoPlaces)
#include "test_io_places.moc"
