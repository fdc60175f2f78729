#include <QTest>

#include "io/field_reader.h"

using namespace vornel;

namespace {
// Every text field of `text`, in order, as ReadText gives them.
QStringList AllFields(const QByteArray& text) {
  FieldReader r(text.toStdString());
  QStringList fields;
  std::string f;
  while (!r.AtEnd() && r.ReadText(f)) fields << QString::fromStdString(f);
  return fields;
}
}  // namespace

class TestIoFieldReader : public QObject {
  Q_OBJECT
 private slots:
  void fields_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("fields");
    const QStringList ja{"JA", "Japan", "36.0", "138.0"};
    QTest::newRow("one record") << QByteArray("JA,Japan,36.0,138.0\n") << ja;
    QTest::newRow("no final line end") << QByteArray("JA,Japan,36.0,138.0") << ja;
    QTest::newRow("CRLF") << QByteArray("JA,Japan,36.0,138.0\r\nK,USA,37,-91\r\n")
                          << QStringList{"JA", "Japan", "36.0", "138.0", "K", "USA", "37", "-91"};
    QTest::newRow("record over two lines") << QByteArray("JA,Japan\n36.0,138.0\n") << ja;
    QTest::newRow("blanks around fields") << QByteArray("  JA ,\tJapan  ,  36.0,138.0  \n") << ja;
    QTest::newRow("blank lines between records")
        << QByteArray("\nJA,Japan,36.0,138.0\n\n  \nK,USA,37,-91\n\n")
        << QStringList{"JA", "Japan", "36.0", "138.0", "K", "USA", "37", "-91"};
    QTest::newRow("quoted name holds a comma")
        << QByteArray("FR/j,\"Juan de Nova, Europa\",-17.05,42.72\n")
        << QStringList{"FR/j", "Juan de Nova, Europa", "-17.05", "42.72"};
    QTest::newRow("quoted field keeps its blanks") << QByteArray("\" a b \",x") << QStringList{" a b ", "x"};
    QTest::newRow("text after the closing quote is dropped") << QByteArray("\"ab\"cd,x") << QStringList{"ab", "x"};
    QTest::newRow("unclosed quote ends at the line end")
        << QByteArray("\"Japan,36.0\nK,USA") << QStringList{"Japan,36.0", "K", "USA"};
    QTest::newRow("empty fields between commas") << QByteArray("A,,B\n") << QStringList{"A", "", "B"};
    QTest::newRow("comma before the line end leaves an empty field")
        << QByteArray("A,\nB\n") << QStringList{"A", "", "B"};
    QTest::newRow("comma at the very end opens no field") << QByteArray("A,B,") << QStringList{"A", "B"};
    QTest::newRow("empty text") << QByteArray("") << QStringList{};
    QTest::newRow("only blank lines") << QByteArray(" \n\r\n\t\n") << QStringList{};
  }
  void fields() {
    QFETCH(QByteArray, text);
    QFETCH(QStringList, fields);
    QCOMPARE(AllFields(text), fields);
  }

  void numbers_data() {
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("decimal") << QByteArray("36.25") << true << 36.25;
    QTest::newRow("negative") << QByteArray("-138.5") << true << -138.5;
    QTest::newRow("plus sign") << QByteArray("+7") << true << 7.0;
    QTest::newRow("leading point") << QByteArray("-.5") << true << -0.5;
    QTest::newRow("exponent") << QByteArray("1.5E3") << true << 1500.0;
    QTest::newRow("blanks around") << QByteArray("  12.5  ") << true << 12.5;
    QTest::newRow("quoted") << QByteArray("\"3.5\"") << true << 3.5;
    QTest::newRow("text") << QByteArray("Japan") << false << 0.0;
    QTest::newRow("trailing text") << QByteArray("36.5N") << false << 0.0;
    QTest::newRow("two points") << QByteArray("1.2.3") << false << 0.0;
    QTest::newRow("empty") << QByteArray("") << false << 0.0;
    QTest::newRow("two signs") << QByteArray("+-1") << false << 0.0;
    QTest::newRow("inf") << QByteArray("inf") << false << 0.0;
    QTest::newRow("nan") << QByteArray("nan") << false << 0.0;
  }
  void numbers() {
    QFETCH(QByteArray, field);
    QFETCH(bool, ok);
    QFETCH(double, value);
    // The field is consumed whether or not it is a number.
    FieldReader r((field + ",next").toStdString());
    double v = -1;
    QCOMPARE(r.ReadNumber(v), ok);
    QCOMPARE(v, value);
    std::string next;
    QVERIFY(r.ReadText(next));
    QCOMPARE(next, std::string("next"));
  }

  void recordsOfFourFields() {
    // A line with three fields takes its longitude from the next line; the
    // fields after it all shift by one.
    FieldReader r("JA,Japan,36.0\nK,USA,37.5,-91.0\n");
    std::string prefix, name;
    double lat, lon;
    QVERIFY(r.ReadText(prefix) && r.ReadText(name) && r.ReadNumber(lat));
    QCOMPARE(r.Line(), 2);
    QVERIFY(!r.ReadNumber(lon));  // "K"
    QVERIFY(!r.AtEnd());
    QVERIFY(r.ReadText(prefix) && r.ReadText(name) && r.ReadNumber(lat));
    QCOMPARE(prefix, std::string("USA"));
    QCOMPARE(name, std::string("37.5"));
    QCOMPARE(lat, -91.0);
    // The file ends in the middle of the second record.
    QVERIFY(r.AtEnd());
    QVERIFY(!r.ReadNumber(lon));
    QVERIFY(!r.ReadText(name));
  }
};

QTEST_APPLESS_MAIN(TestIoFieldReader)
#include "test_io_field_reader.moc"
