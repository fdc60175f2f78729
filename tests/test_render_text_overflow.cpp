// Texts whose position no 16-bit device can take are left out, not handed
// to the surface: the rim's heading numbers with a font far too large for
// the map (a damaged record's font size).
#include <QTest>

#include "tests/layer_fixture.h"

using namespace vornel;
using test::LayerFixture;
using test::Op;
using test::RecordingSurface;

class TestRenderTextOverflow : public QObject {
  Q_OBJECT
 private slots:
  void headingNumbersBeyondTheDevice_data() {
    QTest::addColumn<double>("charPixels");
    QTest::addColumn<int>("numbers");
    QTest::newRow("ordinary font: every number") << 6.0 << 36;
    QTest::newRow("font wider than the device: none") << 40000.0 << 0;
  }
  void headingNumbersBeyondTheDevice() {
    QFETCH(double, charPixels);
    QFETCH(int, numbers);
    LayerFixture f(1000, true);
    f.screen.charPixels = f.page.charPixels = charPixels;
    f.Draw(DrawRim);
    for (RecordingSurface* sf : {&f.screen, &f.page}) {
      const auto texts = sf->Of(Op::Text);
      QCOMPARE(int(texts.size()), numbers);
      for (const Op& t : texts) QVERIFY(sf->FitsDevice(t.x1, t.y1));
      // The scale itself is drawn either way.
      QCOMPARE(sf->Of(Op::Line).size(), size_t(360 + 36));
    }
  }
};

QTEST_APPLESS_MAIN(TestRenderTextOverflow)
#include "test_render_text_overflow.moc"
