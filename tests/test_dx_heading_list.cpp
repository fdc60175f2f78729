#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPrinter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "dx/heading_list.h"
#include "geo/constants.h"

using namespace vornel;

namespace {

const DxHome kHome{float(7.70 * RadPerDeg), float(-1.57 * RadPerDeg), true};  // at Ghana

std::vector<HeadingRow> FixtureRows() {
  CountryFile cty;
  if (!cty.Read(VORNEL_SOURCE_DIR "/data/fixtures/cty_sample.dat")) return {};
  return HeadingRows(cty, kHome);
}

QStringList Column(const HeadingListDialog& d, int column) {
  QStringList out;
  const QAbstractItemModel* m = d.Table()->model();
  for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, column).data().toString();
  return out;
}

}  // namespace

class TestDxHeadingList : public QObject {
  Q_OBJECT
 private slots:
  // Sorted by the numbers, not by their text; the rows' own order (by
  // short-path bearing) until a column is chosen.
  void sorting_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::newRow("as given") << -1 << int(Qt::AscendingOrder) << "9G" << "VE";
    QTest::newRow("short distance") << int(HeadingListDialog::ShortDist) << int(Qt::AscendingOrder) << "9G" << "3D2";
    QTest::newRow("long distance down") << int(HeadingListDialog::LongDist) << int(Qt::DescendingOrder) << "9G"
                                        << "3D2";
    QTest::newRow("latitude") << int(HeadingListDialog::Lat) << int(Qt::AscendingOrder) << "3D2/c" << "VE";
    QTest::newRow("country down") << int(HeadingListDialog::Country) << int(Qt::DescendingOrder) << "1A" << "VE";
  }
  void sorting() {
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(QString, first);
    QFETCH(QString, last);
    HeadingListDialog d(nullptr, {});
    d.SetRows(FixtureRows(), kHome, "IJ97");
    QCOMPARE(d.ShownRows(), 8);
    if (column >= 0) d.Table()->sortByColumn(column, Qt::SortOrder(order));
    const QStringList prefixes = Column(d, HeadingListDialog::Prefix);
    QCOMPARE(prefixes.first(), first);
    QCOMPARE(prefixes.last(), last);
    if (column == HeadingListDialog::ShortDist) {
      const QStringList km = Column(d, column);
      for (int i = 1; i < km.size(); ++i) QVERIFY(km[i - 1].toInt() <= km[i].toInt());
    }
  }

  void filter_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("prefixes");
    QTest::newRow("country, small letters") << "cana" << QStringList{"VE"};
    QTest::newRow("prefix") << "3d2" << QStringList{"3D2/c", "3D2"};
    QTest::newRow("both") << "it" << QStringList{"I", "IT9"};
    QTest::newRow("nothing") << "zz" << QStringList{};
    QTest::newRow("cleared") << "  " << QStringList{"9G", "I", "1A", "IT9", "FR/j", "3D2/c", "3D2", "VE"};
  }
  void filter() {
    QFETCH(QString, typed);
    QFETCH(QStringList, prefixes);
    HeadingListDialog d(nullptr, {});
    d.SetRows(FixtureRows(), kHome, "IJ97");
    d.Filter()->setText(typed);
    QCOMPARE(Column(d, HeadingListDialog::Prefix), prefixes);
  }

  // Copy takes the selected rows as shown, or all of them, under the
  // header; the clipboard gets the same.
  void copy() {
    HeadingListDialog d(nullptr, {});
    d.SetRows(FixtureRows(), kHome, "IJ97");
    const QString header = "Prefix\tCountry\tLatitude\tLongitude\tShort km\tShort \u00B0\tLong km\tLong \u00B0";
    QStringList all = d.CopyText().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(all.size(), 9);
    QCOMPARE(all[0], header);
    QCOMPARE(all[1], QStringLiteral("9G\tGhana\t7.70 N\t1.57 W\t0\t0\t40032\t180"));
    d.Table()->selectRow(2);
    d.Copy();
    const QStringList one = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(one.size(), 2);
    QCOMPARE(one[1], all[3]);
  }

  // Printing goes to the device the window hands in, the rows as shown.
  void print() {
    QTemporaryDir dir;
    const QString pdf = dir.filePath("headings.pdf");
    HeadingListDialog none(nullptr, [] { return std::unique_ptr<QPrinter>(); });
    none.SetRows(FixtureRows(), kHome, "IJ97");
    QVERIFY(!none.Print());
    HeadingListDialog d(nullptr, [&] {
      auto p = std::make_unique<QPrinter>();
      p->setOutputFormat(QPrinter::PdfFormat);
      p->setOutputFileName(pdf);
      return p;
    });
    d.SetRows(FixtureRows(), kHome, "IJ97");
    d.Filter()->setText("a");
    const QString html = d.PrintHtml();
    QVERIFY(html.contains("Beam headings from IJ97"));
    QVERIFY(html.indexOf("Ghana") < html.indexOf("Canada"));
    QVERIFY(!html.contains("Fiji"));
    QVERIFY(d.Print());
    QVERIFY(QFileInfo(pdf).size() > 1000);
  }
};

QTEST_MAIN(TestDxHeadingList)
#include "test_dx_heading_list.moc"
