#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/frm_about.h"

using namespace vornel;

namespace {

// Once the about box is up: checks it stands centred over `parent`, then
// clicks one of its buttons.
void ClickWhenShown(const QWidget* parent, const char* button) {
  QTimer::singleShot(0, [parent, button] {
    auto* box = qobject_cast<frmAbout*>(QApplication::activeModalWidget());
    if (!box) return;
    const QRect p = parent->frameGeometry(), b = box->frameGeometry();
    QTest::mouseClick(box->findChild<QPushButton*>(button), Qt::LeftButton);
    QVERIFY2(qAbs(b.center().x() - p.center().x()) <= 1 && qAbs(b.center().y() - p.center().y()) <= 1,
             qPrintable(QString("box %1,%2 %3x%4 over %5,%6 %7x%8")
                        .arg(b.x()).arg(b.y()).arg(b.width()).arg(b.height())
                        .arg(p.x()).arg(p.y()).arg(p.width()).arg(p.height())));
  });
}

}  // namespace

class TestAppAbout : public QObject {
  Q_OBJECT
 private slots:
  void buttons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("choice");
    QTest::newRow("exit") << "CmdExit" << int(AboutChoice::Exit);
    QTest::newRow("cancel") << "cmdOk" << int(AboutChoice::Cancel);
  }
  void buttons() {
    QFETCH(QString, button);
    QFETCH(int, choice);
    QMainWindow main;
    main.setGeometry(100, 120, 800, 600);
    main.show();
    const QByteArray name = button.toLatin1();
    ClickWhenShown(&main, name.constData());
    QCOMPARE(int(frmAbout::Ask(&main)), choice);
  }

  void escapeCancels() {
    QTimer::singleShot(0, [] {
      QWidget* box = QApplication::activeModalWidget();
      QVERIFY(box);
      QTest::keyClick(box, Qt::Key_Escape);
    });
    QCOMPARE(frmAbout::Ask(nullptr), AboutChoice::Cancel);
  }

  void contents() {
    frmAbout box;
    QCOMPARE(box.Label1->text(), QString("Vornel "));
    QCOMPARE(box.Label1->font().pointSize(), 12);
    QCOMPARE(box.CmdExit->text(), QString("Exit"));
    QCOMPARE(box.cmdOk->text(), QString("Cancel"));
    QVERIFY(box.cmdOk->isDefault());
    const QString credits = box.Label6->text() + box.Label5->text() + box.Label10->text();
    for (const char* part : {"GSHHG 2.3.7", "GMT", "LGPL v3 or later", "gmt-dcw", "cty.dat", "Jim Reisert AD1C",
                             "MIT", "hamradio-files"})
      QVERIFY2(credits.contains(part), part);
    // Exit sits to the left of Cancel, both at the bottom.
    box.show();
    QVERIFY(box.CmdExit->geometry().right() < box.cmdOk->geometry().left());
    QVERIFY(box.CmdExit->geometry().top() > box.Label9->geometry().top());
  }

  void centredOverParent_data() {
    QTest::addColumn<QRect>("parent");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QPoint>("topLeft");
    QTest::newRow("larger parent") << QRect(100, 200, 800, 600) << QSize(400, 300) << QPoint(300, 350);
    QTest::newRow("smaller parent") << QRect(0, 0, 200, 100) << QSize(400, 300) << QPoint(-100, -100);
    QTest::newRow("odd sizes") << QRect(10, 10, 301, 201) << QSize(101, 51) << QPoint(110, 85);
  }
  void centredOverParent() {
    QFETCH(QRect, parent);
    QFETCH(QSize, box);
    QFETCH(QPoint, topLeft);
    QCOMPARE(frmAbout::CentredOver(parent, box), topLeft);
  }
};

QTEST_MAIN(TestAppAbout)
#include "test_app_about.moc"
