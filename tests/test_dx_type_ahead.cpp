#include <QTest>

#include "dx/type_ahead.h"

using namespace vornel;

namespace {

const std::vector<std::string> kEntries = {"JA          ", "JD1         ", "JT          ", "JT2         ",
                                           "3D2/c       ", "\xC3\x84" "B          "};

struct Outcome {
  QString typed;
  int selected;
  QString status;
  QList<int> choices;
  bool lastSwallowed;
};

// Types `keys` into the list, starting with `selected`; a choice writes
// "readout" into the status box.
Outcome Type(const std::vector<std::string>& entries, const QString& keys, int selected) {
  TypeAheadState state{std::string(), selected};
  Outcome out{QString(), selected, QString(), {}, false};
  for (char32_t key : keys.toStdU32String()) {
    const TypeAheadStep step = TypeAhead(entries, state, key);
    state = {step.typed, step.selected};
    out.status = QString::fromStdString(step.status);
    if (step.choose) {
      out.choices << step.selected;
      out.status = "readout";
    }
    out.lastSwallowed = step.swallow;
  }
  out.typed = QString::fromStdString(state.typed);
  out.selected = state.selected;
  return out;
}

}  // namespace

class TestDxTypeAhead : public QObject {
  Q_OBJECT
 private slots:
  void keys_data() {
    QTest::addColumn<bool>("emptyList");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QList<int>>("choices");
    QTest::addColumn<bool>("swallowed");
    QTest::newRow("j t selects JT") << false << "jt" << -1 << "jt" << 2 << "jt" << QList<int>{} << true;
    QTest::newRow("x matches nothing and is dropped") << false << "jtx" << -1 << "jt" << 2 << "jt" << QList<int>{}
                                                      << true;
    QTest::newRow("capitals") << false << "JD" << -1 << "JD" << 1 << "JD" << QList<int>{} << true;
    QTest::newRow("longer prefix") << false << "jt2" << -1 << "jt2" << 3 << "jt2" << QList<int>{} << true;
    QTest::newRow("blank matches the padding") << false << "ja " << -1 << "ja " << 0 << "ja " << QList<int>{} << true;
    QTest::newRow("slash") << false << "3d2/" << -1 << "3d2/" << 4 << "3d2/" << QList<int>{} << true;
    QTest::newRow("code-page letter, case ignored") << false << QString::fromUtf8("äb") << -1 << QString::fromUtf8("äb")
                                                    << 5 << QString::fromUtf8("äb") << QList<int>{} << true;
    QTest::newRow("backspace drops a character") << false << "jt\b" << -1 << "j" << 2 << "" << QList<int>{} << true;
    QTest::newRow("backspace with nothing typed chooses the first")
        << false << "\b" << 3 << "" << 0 << "readout" << QList<int>{0} << true;
    QTest::newRow("enter chooses the selection") << false << "ja\r" << -1 << "" << 0 << "readout" << QList<int>{0}
                                                 << true;
    QTest::newRow("enter again draws again") << false << "ja\r\r" << -1 << "" << 0 << "readout" << QList<int>{0, 0}
                                             << true;
    QTest::newRow("enter without a selection") << false << "\r" << -1 << "" << -1 << "" << QList<int>{} << true;
    QTest::newRow("esc forgets the typed text") << false << "jt\x1b" << -1 << "" << 2 << "" << QList<int>{} << true;
    QTest::newRow("typing after esc starts afresh") << false << "jt\x1bj" << -1 << "j" << 0 << "j" << QList<int>{}
                                                    << true;
    QTest::newRow("other character goes to the text field") << false << "j-" << -1 << "j" << 0 << "j" << QList<int>{}
                                                            << false;
    QTest::newRow("other character with nothing typed") << false << "-" << 2 << "" << 2 << "" << QList<int>{} << false;
    QTest::newRow("empty list: backspace") << true << "\b" << -1 << "" << -1 << "" << QList<int>{} << true;
    QTest::newRow("empty list: letters") << true << "ja" << -1 << "" << -1 << "" << QList<int>{} << true;
    QTest::newRow("empty list: enter") << true << "\r" << -1 << "" << -1 << "" << QList<int>{} << true;
  }
  void keys() {
    QFETCH(bool, emptyList);
    QFETCH(QString, keys);
    QFETCH(int, start);
    QFETCH(QString, typed);
    QFETCH(int, selected);
    QFETCH(QString, status);
    QFETCH(QList<int>, choices);
    QFETCH(bool, swallowed);
    const Outcome out = Type(emptyList ? std::vector<std::string>{} : kEntries, keys, start);
    QCOMPARE(out.typed, typed);
    QCOMPARE(out.selected, selected);
    QCOMPARE(out.status, status);
    QCOMPARE(out.choices, choices);
    QCOMPARE(out.lastSwallowed, swallowed);
  }

  void typeAheadCharacters() {
    for (char32_t c : QString::fromUtf8("azAZ09 ./´åäöÅÄÖ").toStdU32String()) QVERIFY(IsTypeAheadChar(c));
    for (char32_t c : QString::fromUtf8("-_,;:\"'éü\t").toStdU32String()) QVERIFY(!IsTypeAheadChar(c));
  }
};

QTEST_GUILESS_MAIN(TestDxTypeAhead)
#include "test_dx_type_ahead.moc"
