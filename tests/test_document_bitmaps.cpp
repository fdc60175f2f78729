#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

#include "tests/qimage_bitmaps.h"
#include "document/companion.h"
#include "document/map_bitmap.h"

using namespace vornel;
using namespace vornel::test;

namespace {

QImage Picture(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 8, y * 12, (x * y) % 256));
  return img;
}

SettingsRecord Saved() {
  SettingsRecord r;
  r.CenterLat = -33.5f;
  r.CenterLon = -70.25f;
  r.RangeKm = 5000;
  r.MapWindowSize = 9000;
  r.SetLocator("FF46VM");
  return r;
}

const char* kMissing =
    "Didn't find %1. You have to fill in\n"
    "home QTH and range in the settings menu.\n"
    "Look in the lower left corner of the picture\n"
    "for locator and range !\n"
    "Afterwards you will have to reload the picture !\n"
    "Otherwise bearing and distance wont match.";

}  // namespace

class TestDocumentBitmaps : public QObject {
  Q_OBJECT
 private:
  QTemporaryDir dir_;
  QString bmp_, vrn_;

 private slots:
  void init() {
    QDir d(dir_.path());
    for (const QString& f : d.entryList(QDir::Files)) d.remove(f);
    bmp_ = dir_.filePath("FF46VM.BMP");
    vrn_ = dir_.filePath("FF46VM.VRN");
    const Status saved = SaveMapBitmapImage(bmp_.toStdString(), Saved(), Picture(30, 20));
    QVERIFY2(saved, saved.message.c_str());
  }

  void savedPairLoadsBack() {
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files), (QStringList{"FF46VM.BMP", "FF46VM.VRN"}));
    QCOMPARE(QFile(vrn_).size(), qint64(kRecordSize + kCompanionTrailerSize));
    MapBitmapLoad load = LoadMapBitmap(bmp_.toStdString());
    QVERIFY(load.status);
    QVERIFY(load.hasSettings);
    QVERIFY(load.settings == Saved());
    QCOMPARE(QString::fromStdString(load.notice), QString());
    QCOMPARE(BitmapToImage(load.image), Picture(30, 20));
  }

  // A picture from another format is saved as its colours.
  void savesOtherFormats() {
    QImage indexed = Picture(9, 5).convertToFormat(QImage::Format_Indexed8);
    QVERIFY(SaveMapBitmapImage(bmp_.toStdString(), Saved(), indexed));
    MapBitmapLoad load = LoadMapBitmap(bmp_.toStdString());
    QCOMPARE(BitmapToImage(load.image), indexed.convertToFormat(QImage::Format_RGB32));
  }

  void companionMissingOrDamaged_data() {
    QTest::addColumn<int>("companionBytes");  // -1: no companion
    QTest::addColumn<QString>("messageStart");
    QTest::newRow("missing") << -1 << "Didn't find";
    QTest::newRow("cut short") << 100 << "Couldn't use";
    QTest::newRow("empty") << 0 << "Couldn't use";
  }
  void companionMissingOrDamaged() {
    QFETCH(int, companionBytes);
    QFETCH(QString, messageStart);
    if (companionBytes < 0) {
      QVERIFY(QFile::remove(vrn_));
    } else {
      QFile f(vrn_);
      QVERIFY(f.resize(companionBytes));
    }
    MapBitmapLoad load = LoadMapBitmap(bmp_.toStdString());
    QVERIFY(load.status);  // the picture is shown all the same
    QVERIFY(!load.hasSettings);
    const QString message = QString::fromStdString(load.notice);
    QVERIFY2(message.startsWith(messageStart), qPrintable(message));
    QVERIFY(message.contains(vrn_));
    QVERIFY(message.endsWith("Otherwise bearing and distance wont match."));
    if (companionBytes < 0) QCOMPARE(message, QString(kMissing).arg(vrn_));
  }

  // A picture that cannot be read is not loaded, and its companion is not
  // taken over.
  void unreadableBitmap() {
    QFile f(bmp_);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("BM this is not a bitmap");
    f.close();
    MapBitmapLoad load = LoadMapBitmap(bmp_.toStdString());
    QVERIFY(!load.status);
    QVERIFY(!load.hasSettings);
    QVERIFY(QString::fromStdString(load.status.message).startsWith("Could not load " + bmp_));
  }

  // A save that fails leaves the earlier pair as it was.
  void failedSaveKeepsEarlierPair_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QImage>("picture");
    QTest::newRow("empty picture") << "FF46VM.BMP" << QImage();
    QTest::newRow("missing folder") << "no/such/FF46VM.BMP" << Picture(4, 4);
    QTest::newRow("companion's own name") << "FF46VM.VRN" << Picture(4, 4);
  }
  void failedSaveKeepsEarlierPair() {
    QFETCH(QString, name);
    QFETCH(QImage, picture);
    SettingsRecord other;
    const Status saved = SaveMapBitmapImage(dir_.filePath(name).toStdString(), other, picture);
    QVERIFY(!saved);
    QVERIFY2(QString::fromStdString(saved.message).startsWith("Could not save"), saved.message.c_str());
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files), (QStringList{"FF46VM.BMP", "FF46VM.VRN"}));
    MapBitmapLoad load = LoadMapBitmap(bmp_.toStdString());
    QVERIFY(load.settings == Saved());
    QCOMPARE(BitmapToImage(load.image), Picture(30, 20));
  }

  // A save cut off between the bitmap's and the companion's rename leaves
  // a new picture beside the companion of the old one: the load shows the
  // picture and says the companion belongs to another one.
  void companionOfAnotherPicture() {
    QFile old(vrn_);
    QVERIFY(old.open(QIODevice::ReadOnly));
    const QByteArray oldCompanion = old.readAll();
    old.close();
    SettingsRecord other = Saved();
    other.RangeKm = 12000;
    QVERIFY(SaveMapBitmapImage(bmp_.toStdString(), other, Picture(30, 20).mirrored()));
    QFile back(vrn_);
    QVERIFY(back.open(QIODevice::WriteOnly) && back.write(oldCompanion) == oldCompanion.size());
    back.close();

    const MapBitmapLoad load = LoadMapBitmap(bmp_.toStdString());
    QVERIFY(load.status);
    QCOMPARE(BitmapToImage(load.image), Picture(30, 20).mirrored());
    QVERIFY(!load.hasSettings);
    const QString notice = QString::fromStdString(load.notice);
    QVERIFY2(notice.startsWith("Couldn't use " + vrn_ + ": it was saved with another picture"), qPrintable(notice));
  }

  // Links planted at the names a save might use, and a target that is a
  // dangling link: nothing outside the folder is written or created.
  void savesNeverFollowLinks() {
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath("victim"), created = elsewhere.filePath("created.bmp");
    QFile v(victim);
    QVERIFY(v.open(QIODevice::WriteOnly) && v.write("keep me") == 7);
    v.close();
    for (const QString& planted : {bmp_ + ".tmp", vrn_ + ".tmp"}) QVERIFY(QFile::link(victim, planted));
    const QString linked = dir_.filePath("linked.bmp");
    QVERIFY(QFile::link(created, linked));

    QVERIFY(SaveMapBitmapImage(bmp_.toStdString(), Saved(), Picture(8, 8)));
    QVERIFY(SaveMapBitmapImage(linked.toStdString(), Saved(), Picture(8, 8)));
    QVERIFY(v.open(QIODevice::ReadOnly));
    QCOMPARE(v.readAll(), QByteArray("keep me"));
    QVERIFY(!QFile::exists(created));
    QVERIFY(!QFileInfo(linked).isSymLink());
    QCOMPARE(BitmapToImage(LoadMapBitmap(linked.toStdString()).image), Picture(8, 8));
  }

  // A pipe or a device named like the companion is not waited on.
  void companionThatIsAPipe() {
    QVERIFY(QFile::remove(vrn_));
    QCOMPARE(::mkfifo(vrn_.toLocal8Bit().constData(), 0600), 0);
    const MapBitmapLoad load = LoadMapBitmap(bmp_.toStdString());
    QVERIFY(load.status);
    QVERIFY(!load.hasSettings);
    QVERIFY2(QString::fromStdString(load.notice).contains("not a regular file"), load.notice.c_str());
  }
};

QTEST_GUILESS_MAIN(TestDocumentBitmaps)
#include "test_document_bitmaps.moc"
