// Settings writes that fail part-way leave the last good file whole, say why,
// and a failed read-back writes nothing. Faults come from injected system
// calls (the tests run as root, so permissions would not stop a write).
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

#include "io/file_ops.h"
#include "settings/record.h"
#include "settings/settings_file.h"

using namespace vornel;

namespace {

enum class Fault { None, ShortWriteThenFull, SizeLimit, FsyncFails, RenameFails, ReadFails };

// The system calls with one fault switched in while `fault` says so.
struct FaultyDisk {
  Fault fault = Fault::None;
  int writes = 0;
};

FileOps Ops(std::shared_ptr<FaultyDisk> disk) {
  FileOps ops;
  ops.write = [disk](int fd, const void* data, size_t size) -> ssize_t {
    ++disk->writes;
    if (disk->fault == Fault::SizeLimit) {
      errno = EFBIG;
      return -1;
    }
    if (disk->fault == Fault::ShortWriteThenFull) {
      // The first 150 bytes fit; the rest finds the disk full.
      struct stat st;
      ::fstat(fd, &st);
      if (st.st_size >= 150) {
        errno = ENOSPC;
        return -1;
      }
      size = std::min<size_t>(size, 150 - static_cast<size_t>(st.st_size));
    }
    return ::write(fd, data, size);
  };
  ops.fsync = [disk](int fd) {
    if (disk->fault != Fault::FsyncFails) return ::fsync(fd);
    errno = EIO;
    return -1;
  };
  ops.rename = [disk](const char* from, const char* to) {
    if (disk->fault != Fault::RenameFails) return ::rename(from, to);
    errno = EXDEV;
    return -1;
  };
  ops.pread = [disk](int fd, void* data, size_t size, off_t offset) -> ssize_t {
    if (disk->fault != Fault::ReadFails) return ::pread(fd, data, size, offset);
    errno = EIO;
    return -1;
  };
  return ops;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<uint8_t> Bytes(const SettingsRecord& r) {
  RecordBytes b = EncodeRecord(r);
  return {b.begin(), b.end()};
}

// Files in the folder: a temporary file left behind would show here.
QStringList Entries(const QTemporaryDir& dir) { return QDir(dir.path()).entryList(QDir::Files | QDir::System); }

SettingsRecord Saved() {
  SettingsRecord r;
  r.CenterLat = -33.5f;
  r.RangeKm = 5000;
  r.TextColor = 0x123456;  // in the bytes beyond 150
  return r;
}

}  // namespace

class TestSettingsWrites : public QObject {
  Q_OBJECT
 private slots:
  void failedSaveKeepsTheLastGoodFile_data() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("disk full after 150 bytes") << int(Fault::ShortWriteThenFull) << QString(std::strerror(ENOSPC));
    QTest::newRow("file-size limit") << int(Fault::SizeLimit) << QString(std::strerror(EFBIG));
    QTest::newRow("flush to disk fails") << int(Fault::FsyncFails) << QString(std::strerror(EIO));
    QTest::newRow("rename fails") << int(Fault::RenameFails) << QString(std::strerror(EXDEV));
  }
  void failedSaveKeepsTheLastGoodFile() {
    QFETCH(int, fault);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    auto disk = std::make_shared<FaultyDisk>();
    SettingsFile file(Ops(disk));
    SettingsRecord rec;
    QVERIFY(file.Open(dir.path().toStdString(), rec));
    QVERIFY(file.Save(Saved()));
    QCOMPARE(::chmod(file.Path().c_str(), 0600), 0);

    disk->fault = static_cast<Fault>(fault);
    SettingsRecord changed = Saved();
    changed.CenterLat = 10;
    changed.TextColor = 0x654321;
    const Status failed = file.Save(changed);
    const std::string& error = failed.message;
    QVERIFY(!failed);
    QVERIFY2(error.find(file.Path()) == 0, error.c_str());
    QVERIFY2(QString::fromStdString(error).endsWith(reason), error.c_str());
    QCOMPARE(ReadAll(file.Path()), Bytes(Saved()));
    QCOMPARE(Entries(dir), QStringList{"VRN.SET"});

    // The next save goes through, keeps the file's mode, and the channel
    // reads the new file rather than the one it replaced.
    disk->fault = Fault::None;
    QVERIFY(file.Save(changed));
    QCOMPARE(ReadAll(file.Path()), Bytes(changed));
    struct stat st;
    QCOMPARE(::stat(file.Path().c_str(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
    SettingsRecord back;
    QVERIFY(file.Reload(back));
    QVERIFY(back == changed);
    QCOMPARE(Entries(dir), QStringList{"VRN.SET"});
  }

  // A first start on a full disk leaves no empty "VRN.SET" behind, says why,
  // and a later save that fits creates the file.
  void firstStartOnAFullDisk() {
    QTemporaryDir dir;
    auto disk = std::make_shared<FaultyDisk>();
    disk->fault = Fault::ShortWriteThenFull;
    SettingsFile file(Ops(disk));
    SettingsRecord rec = Saved();
    const std::string problem = file.Open(dir.path().toStdString(), rec).message;
    QVERIFY2(problem.find("VRN.SET: ") != std::string::npos, problem.c_str());
    QVERIFY2(problem.find(std::strerror(ENOSPC)) != std::string::npos, problem.c_str());
    QVERIFY(rec == SettingsRecord{});
    QVERIFY(Entries(dir).isEmpty());

    const Status full = file.Save(rec);
    QVERIFY(!full);
    QVERIFY(full.message.find(std::strerror(ENOSPC)) != std::string::npos);
    QVERIFY(!file.StoreWindow(rec, 1, 2, 3, 4));  // nothing to read back
    QVERIFY(Entries(dir).isEmpty());

    disk->fault = Fault::None;
    QVERIFY(file.Save(Saved()));
    QCOMPARE(ReadAll(file.Path()), Bytes(Saved()));
    QVERIFY(file.Reload(rec));
    QVERIFY(rec == Saved());
  }

  void storeWindowWritesNothingWhenTheReadBackFails() {
    QTemporaryDir dir;
    auto disk = std::make_shared<FaultyDisk>();
    SettingsFile file(Ops(disk));
    SettingsRecord rec;
    QVERIFY(file.Open(dir.path().toStdString(), rec));
    QVERIFY(file.Save(Saved()));
    SettingsRecord unsaved = Saved();
    unsaved.OutlineDetail = 4;  // in memory only

    disk->fault = Fault::ReadFails;
    disk->writes = 0;
    SettingsRecord inMemory = unsaved;
    const Status stored = file.StoreWindow(inMemory, 100, 200, 3000, 4000);
    QVERIFY(!stored);
    QVERIFY2(stored.message.find(std::strerror(EIO)) != std::string::npos, stored.message.c_str());
    QCOMPARE(disk->writes, 0);
    QVERIFY(inMemory == unsaved);
    QCOMPARE(ReadAll(file.Path()), Bytes(Saved()));
    QVERIFY(!file.Reload(inMemory));
    QVERIFY(inMemory == unsaved);
  }

  // A save writes record 1 and keeps every byte after it; a "VRN.SET"
  // that is a link becomes a file of its own and its target stays whole.
  void saveKeepsTheRestAndNeverWritesThroughALink_data() {
    QTest::addColumn<bool>("linked");
    QTest::newRow("file") << false;
    QTest::newRow("link to another file") << true;
  }
  void saveKeepsTheRestAndNeverWritesThroughALink() {
    QFETCH(bool, linked);
    QTemporaryDir dir, elsewhere;
    std::vector<uint8_t> before = Bytes(Saved());
    for (int i = 0; i < 10500 - kRecordSize; ++i) before.push_back(uint8_t(i * 7));
    const std::string path = dir.filePath("VRN.SET").toStdString();
    const std::string target = linked ? elsewhere.filePath("other.dat").toStdString() : path;
    std::ofstream(target, std::ios::binary).write(reinterpret_cast<const char*>(before.data()), long(before.size()));
    if (linked) QCOMPARE(::symlink(target.c_str(), path.c_str()), 0);

    SettingsFile file;
    SettingsRecord rec;
    QVERIFY(file.Open(dir.path().toStdString(), rec));
    QVERIFY(rec == Saved());
    SettingsRecord changed = Saved();
    changed.RangeKm = 1234;
    QVERIFY(file.StoreWindow(changed, 1, 2, 3, 4));
    std::vector<uint8_t> expect = before;
    const RecordBytes record = EncodeRecord(changed);
    std::copy(record.begin(), record.end(), expect.begin());
    QCOMPARE(ReadAll(path), expect);
    struct stat st;
    QCOMPARE(::lstat(path.c_str(), &st), 0);
    QVERIFY(S_ISREG(st.st_mode));
    if (linked) QCOMPARE(ReadAll(target), before);
    QVERIFY(file.Reload(rec));
    QVERIFY(rec == changed);
    QCOMPARE(Entries(dir), QStringList{"VRN.SET"});
  }

  void companionFiles() {
    QTemporaryDir dir;
    const std::string path = dir.filePath("JP83RG.VRN").toStdString();
    QVERIFY(WriteRecordFile(path, Saved()));
    auto disk = std::make_shared<FaultyDisk>();
    disk->fault = Fault::ShortWriteThenFull;
    const Status full = WriteRecordFile(path, SettingsRecord{}, Ops(disk));
    QVERIFY(!full);
    QCOMPARE(full.message, std::string(std::strerror(ENOSPC)));
    QCOMPARE(ReadAll(path), Bytes(Saved()));
    QCOMPARE(Entries(dir), QStringList{"JP83RG.VRN"});

    // A pipe or a folder in the companion's place: no hang, no record.
    const std::string fifo = dir.filePath("pipe.VRN").toStdString();
    QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& bad : {fifo, dir.path().toStdString()}) {
      const Expected<SettingsRecord> r = ReadRecordFile(bad);
      QVERIFY(!r && !r.message().empty());
    }
  }

  void checkRecord_data() {
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("field");  // the start of the message, or empty
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("defaults") << 63.27 << 17.46 << 20000 << 15000 << "";
    QTest::newRow("edges") << -90.0 << 180.0 << 1 << kMinMapWindowSize << "";
    QTest::newRow("latitude NaN") << nan << 17.46 << 20000 << 15000 << "CenterLat";
    QTest::newRow("latitude 1e17") << 1e17 << 17.46 << 20000 << 15000 << "CenterLat";
    QTest::newRow("latitude past the pole") << -90.5 << 17.46 << 20000 << 15000 << "CenterLat";
    QTest::newRow("longitude infinite") << 63.27 << -inf << 20000 << 15000 << "CenterLon";
    QTest::newRow("longitude past 180") << 63.27 << 180.5 << 20000 << 15000 << "CenterLon";
    QTest::newRow("range 0") << 63.27 << 17.46 << 0 << 15000 << "RangeKm";
    QTest::newRow("range negative") << 63.27 << 17.46 << -5 << 15000 << "RangeKm";
    QTest::newRow("picture too small") << 63.27 << 17.46 << 20000 << kMinMapWindowSize - 1 << "MapWindowSize";
    QTest::newRow("picture negative") << 63.27 << 17.46 << 20000 << -15000 << "MapWindowSize";
    QTest::newRow("first field named") << nan << nan << 0 << 0 << "CenterLat";
  }
  void checkRecord() {
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(int, range);
    QFETCH(int, size);
    QFETCH(QString, field);
    SettingsRecord r;
    r.CenterLat = static_cast<float>(lat);
    r.CenterLon = static_cast<float>(lon);
    r.RangeKm = static_cast<int16_t>(range);
    r.MapWindowSize = static_cast<int16_t>(size);
    const QString message = QString::fromStdString(CheckRecord(r).message);
    if (field.isEmpty()) {
      QCOMPARE(message, QString());
    } else {
      QVERIFY2(message.startsWith(field + " "), qPrintable(message));
    }
  }
};

QTEST_APPLESS_MAIN(TestSettingsWrites)
#include "test_settings_writes.moc"
