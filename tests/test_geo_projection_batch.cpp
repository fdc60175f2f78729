// The batch form of ProjectMinutes gives, on each of its code paths, bit
// for bit what the single call gives for every point.
#include <QtTest>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "geo/projection.h"

using namespace vornel;

namespace {

using Fate = Projection::Fate;
using Path = Projection::BatchPath;

struct Minutes {
  std::vector<int32_t> lat, lon;
  void Add(int la, int lo) {
    lat.push_back(la);
    lon.push_back(lo);
  }
};

// Points that reach every branch from this home: a grid over the globe,
// home and its neighbours, the whole meridian through home and the
// antipode (every distance, so both limits are crossed minute by minute),
// random minutes and minutes beyond the tables.
Minutes PointsFor(double homeLat, double homeLon) {
  Minutes m;
  for (int la = -5400; la <= 5400; la += 37)
    for (int lo = -10860; lo <= 10860; lo += 53) m.Add(la, lo);
  const int hla = static_cast<int>(std::lround(homeLat * 60)), hlo = static_cast<int>(std::lround(homeLon * 60));
  for (int dla = -2; dla <= 2; ++dla)
    for (int dlo = -2; dlo <= 2; ++dlo) m.Add(hla + dla, hlo + dlo);
  const int anti = hlo > 0 ? hlo - 10800 : hlo + 10800;
  for (int la = -5400; la <= 5400; ++la) {
    m.Add(la, hlo);
    m.Add(la, anti);
  }
  m.Add(-hla, anti);
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> lat(-5400, 5400), lon(-10860, 10860);
  for (int i = 0; i < 4000; ++i) m.Add(lat(rng), lon(rng));
  for (int la : {-32768, -5401, 5401, 32767, 100000})
    for (int lo : {-32768, -10861, 0, 10861, 32767}) m.Add(la, lo);
  m.Add(5400, 10861);
  m.Add(-5400, -10861);
  return m;
}

uint64_t Bits(double v) { return std::bit_cast<uint64_t>(v); }

}  // namespace

class TestGeoProjectionBatch : public QObject {
  Q_OBJECT

 private slots:
  void batchIsTheSingleCall_data() {
    QTest::addColumn<double>("homeLat");
    QTest::addColumn<double>("homeLon");
    QTest::addColumn<double>("cosLimit");
    QTest::addColumn<double>("maxDistKm");
    // The default map's limits at range 20000 and a few others.
    const double world = (20001.0 - 20000) / 100000 - 0.99;
    QTest::newRow("default home") << 63.27 << 17.46 << world << 18668.0;
    QTest::newRow("equator, no limits") << 0.0 << 0.0 << -1.0 << kNoDistanceLimitKm;
    QTest::newRow("short range") << 40.7 << -74.0 << (20001.0 - 1000) / 100000 - 0.99 << 1866.8;
    QTest::newRow("tight cosine limit") << -33.5 << -70.25 << 0.5 << kNoDistanceLimitKm;
    QTest::newRow("date line east") << 10.0 << 180.0 << world << 18668.0;
    QTest::newRow("date line west") << -20.0 << -179.99 << -1.0 << 5000.0;
    QTest::newRow("near north pole") << 89.99 << 45.0 << world << 18668.0;
    QTest::newRow("near south pole") << -89.9 << -120.0 << -1.0 << kNoDistanceLimitKm;
    QTest::newRow("north pole") << 90.0 << 17.46 << world << 18668.0;
    QTest::newRow("south pole") << -90.0 << 0.0 << -1.0 << 12000.0;
  }
  void batchIsTheSingleCall() {
    QFETCH(double, homeLat);
    QFETCH(double, homeLon);
    QFETCH(double, cosLimit);
    QFETCH(double, maxDistKm);
    Projection s = Projection::FromDegrees(homeLat, homeLon);
    s.SetCosLimit(cosLimit);
    s.SetMaxDist(maxDistKm);
    s.SetRange(maxDistKm / 2);
    const Minutes m = PointsFor(homeLat, homeLon);
    const size_t n = m.lat.size();
    std::vector<Path> paths = {Path::Scalar};
    if (Projection::BatchVectorized()) paths.push_back(Path::Best);
    else qInfo("no vector loop on this processor: the scalar path only");
    int fates[3] = {};
    for (Path path : paths) {
      // An odd count and an offset start: the vector loop's tail and
      // unaligned arrays.
      for (size_t from : {size_t{0}, size_t{1}}) {
        const size_t count = n - from;
        std::vector<double> x(count, -1), y(count, -1);
        std::vector<Fate> fate(count, Fate::Drawn);
        s.ProjectMinutes(m.lat.data() + from, m.lon.data() + from, count, x.data(), y.data(), fate.data(), path);
        for (size_t i = 0; i < count; ++i) {
          const Projected r = s.ProjectMinutes(m.lat[from + i], m.lon[from + i]);
          const Fate want = r.drawn ? Fate::Drawn : r.liftsPens ? Fate::Lifts : Fate::Hidden;
          if (fate[i] != want || Bits(x[i]) != Bits(r.x) || Bits(y[i]) != Bits(r.y))
            QFAIL(qPrintable(QString("path %1, minutes (%2, %3): fate %4 x %5 y %6, single call fate %7 x %8 y %9")
                                 .arg(int(path))
                                 .arg(m.lat[from + i])
                                 .arg(m.lon[from + i])
                                 .arg(int(fate[i]))
                                 .arg(x[i], 0, 'g', 17)
                                 .arg(y[i], 0, 'g', 17)
                                 .arg(int(want))
                                 .arg(r.x, 0, 'g', 17)
                                 .arg(r.y, 0, 'g', 17)));
          ++fates[int(want)];
        }
      }
    }
    // The points reach every outcome (the antipode is hidden behind any
    // cosine limit above -1, but home is always there).
    QVERIFY(fates[int(Fate::Hidden)] > 0);
    QVERIFY(fates[int(Fate::Lifts)] > 0);
    QVERIFY(fates[int(Fate::Drawn)] > 1000);
  }

  // The record batch keeps the drawn points in order, each with the pens'
  // state that a line drawing of single calls gives it, on every code
  // path: records passed over, line starts and points off the globe mixed
  // in.
  void recordsAreTheSingleCalls_data() { batchIsTheSingleCall_data(); }
  void recordsAreTheSingleCalls() {
    QFETCH(double, homeLat);
    QFETCH(double, homeLon);
    QFETCH(double, cosLimit);
    QFETCH(double, maxDistKm);
    Projection s = Projection::FromDegrees(homeLat, homeLon);
    s.SetCosLimit(cosLimit);
    s.SetMaxDist(maxDistKm);
    const Minutes m = PointsFor(homeLat, homeLon);
    const size_t n = m.lat.size();
    std::vector<int16_t> records;
    for (size_t i = 0; i < n; ++i) {
      const int code = i % 7 == 3 ? 1001 : i % 13 == 5 ? 0 : 1 + static_cast<int>(i % 3);
      records.push_back(static_cast<int16_t>(code));
      records.push_back(static_cast<int16_t>(std::clamp(m.lat[i], -32768, 32767)));
      records.push_back(static_cast<int16_t>(std::clamp(m.lon[i], -32768, 32767)));
    }
    for (bool penIn : {false, true}) {
      // The single calls as a line drawing, detail 1.
      std::vector<LineVertex> want;
      bool pen = penIn, lifted = false;
      for (size_t i = 0; i < n; ++i) {
        const int code = records[3 * i], la = records[3 * i + 1], lo = records[3 * i + 2];
        if (code < 1) continue;
        const bool onGlobe = std::abs(la) <= 5400 && std::abs(lo) <= 10800;
        const Projected r = onGlobe ? s.ProjectMinutes(la, lo) : Projected{false, true};
        const bool lifts = code > 1000 || (!r.drawn && r.liftsPens);
        pen = pen || lifts;
        lifted = lifted || lifts;
        if (r.drawn) want.push_back({r.x, r.y, pen}), pen = false;
      }
      std::vector<Path> paths = {Path::Scalar};
      if (Projection::BatchVectorized()) paths.push_back(Path::Best);
      for (Path path : paths) {
        std::vector<LineVertex> out(n);
        std::vector<Fate> fate(n);
        std::unique_ptr<bool[]> starts(new bool[n]);
        bool penOut = penIn;
        const Projection::LineRun run =
            s.ProjectRecords(records.data(), n, 1, 1000, penOut, out.data(), fate.data(), starts.get(), path);
        for (size_t i = 0; i < n; ++i) QCOMPARE(starts[i], records[3 * i] > 1000);
        QCOMPARE(run.vertices, want.size());
        QCOMPARE(run.lifted, lifted);
        QCOMPARE(penOut, pen);
        for (size_t i = 0; i < want.size(); ++i)
          if (Bits(out[i].x) != Bits(want[i].x) || Bits(out[i].y) != Bits(want[i].y) || out[i].lift != want[i].lift)
            QFAIL(qPrintable(QString("path %1, vertex %2 differs").arg(int(path)).arg(i)));
        size_t drawn = 0;
        for (Fate f : fate) drawn += f == Fate::Drawn;
        QCOMPARE(drawn, want.size());
      }
    }
  }

  // Tables built in the background project as those built at once, also
  // through a copy made before they are ready and on other threads.
  void backgroundTables() {
    const Minutes m = PointsFor(63.27, 17.46);
    const size_t n = m.lat.size();
    const auto project = [&](const Projection& p) {
      std::vector<double> xy(2 * n);
      std::vector<Fate> fate(n);
      p.ProjectMinutes(m.lat.data(), m.lon.data(), n, xy.data(), xy.data() + n, fate.data());
      return xy;
    };
    const Projection now(1.1f, 0.3f);
    const std::vector<double> want = project(now);
    for (int round = 0; round < 3; ++round) {
      const Projection later(1.1f, 0.3f, Projection::TableBuild::Background);
      const Projection copy = later;
      std::vector<double> a, b;
      std::thread other([&] { a = project(copy); });
      b = project(later);
      other.join();
      QVERIFY(a == want && b == want);
      QCOMPARE(later.Project(60.5, 17.25).x, now.Project(60.5, 17.25).x);
    }
  }

  // Short batches lie wholly in the vector loop's tail or just fill it.
  void shortBatches() {
    const Projection s = Projection::FromDegrees(63.27, 17.46);
    const int32_t lat[] = {3600, -3000, 5400, 100, 0, -5400, 3796};
    const int32_t lon[] = {1000, 10800, 0, -10800, 20000, 7, 1048};
    for (size_t n = 0; n <= std::size(lat); ++n) {
      double x[8] = {}, y[8] = {};
      Fate fate[8] = {};
      s.ProjectMinutes(lat, lon, n, x, y, fate);
      for (size_t i = 0; i < n; ++i) {
        const Projected r = s.ProjectMinutes(lat[i], lon[i]);
        QCOMPARE(fate[i] == Fate::Drawn, r.drawn);
        QCOMPARE(Bits(x[i]), Bits(r.x));
        QCOMPARE(Bits(y[i]), Bits(r.y));
      }
    }
  }

  // Equal projections give equal results; any change of home or limit
  // makes them differ.
  void equality() {
    const Projection a = Projection::FromDegrees(63.27, 17.46);
    Projection b = a;
    QVERIFY(a == b);
    b.SetCosLimit(-0.5);
    QVERIFY(!(a == b));
    b = a;
    b.SetMaxDist(1000);
    QVERIFY(!(a == b));
    b = a;
    b.SetRange(1000);
    QVERIFY(!(a == b));
    QVERIFY(!(a == Projection::FromDegrees(63.27, 17.46)));  // tables of their own
  }
};

QTEST_APPLESS_MAIN(TestGeoProjectionBatch)
#include "test_geo_projection_batch.moc"
