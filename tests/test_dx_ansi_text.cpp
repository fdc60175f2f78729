#include <QTest>

#include "dx/ansi_text.h"

using namespace vornel;

class TestDxAnsiText : public QObject {
  Q_OBJECT
 private slots:
  void utf8ToCodePage_data() {
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<bool>("wellFormed");
    QTest::addColumn<QByteArray>("ansi");
    QTest::newRow("ascii") << QByteArray("JA Japan") << true << QByteArray("JA Japan");
    QTest::newRow("latin-1 letters") << QByteArray("\xC3\x85land \xC3\xB6") << true << QByteArray("\xC5land \xF6");
    QTest::newRow("euro sign in the upper block") << QByteArray("\xE2\x82\xAC") << true << QByteArray("\x80");
    QTest::newRow("not in the code page") << QByteArray("\xE6\x97\xA5") << true << QByteArray("?");
    QTest::newRow("four-byte character") << QByteArray("\xF0\x9F\x93\xA1") << true << QByteArray("?");
    QTest::newRow("code-page byte alone") << QByteArray("\xC5land") << false << QByteArray("?land");
    QTest::newRow("cut at the end") << QByteArray("ab\xC3") << false << QByteArray("ab?");
    QTest::newRow("overlong") << QByteArray("\xC0\xAF") << false << QByteArray("??");
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false << QByteArray("???");
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false << QByteArray("????");
  }
  void utf8ToCodePage() {
    QFETCH(QByteArray, utf8);
    QFETCH(bool, wellFormed);
    QFETCH(QByteArray, ansi);
    QCOMPARE(IsUtf8(utf8.toStdString()), wellFormed);
    QCOMPARE(QByteArray::fromStdString(Utf8ToAnsi(utf8.toStdString())), ansi);
  }

  // Every byte of the code page comes back from its UTF-8 form.
  void codePageRoundTrip() {
    std::string all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    const std::string utf8 = AnsiToUtf8(all);
    QVERIFY(IsUtf8(utf8));
    QCOMPARE(Utf8ToAnsi(utf8), all);
    QCOMPARE(QString::fromStdString(AnsiToUtf8("\x80\x9F\xB4\xE5")), QString::fromUtf8("€Ÿ´å"));
  }
};

QTEST_GUILESS_MAIN(TestDxAnsiText)
#include "test_dx_ansi_text.moc"
