#include <QTest>

#include "settings/record.h"

using namespace vornel;

class TestSettings : public QObject {
  Q_OBJECT
 private slots:
  void defaultsEncodeTo186Bytes() { QCOMPARE(EncodeRecord(SettingsRecord{}).size(), size_t(186)); }
};

QTEST_APPLESS_MAIN(TestSettings)
#include "test_settings.moc"
