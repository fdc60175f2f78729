// Threads started away from their creator's processor: the body runs once,
// and the thread may then run on every processor its creator may use, not
// only on those it was started on.
#include <QTest>

#include <sched.h>

#include <atomic>
#include <thread>
#include <vector>

#include "machine/processors.h"

using namespace vornel;

namespace {

cpu_set_t Affinity() {
  cpu_set_t set;
  CPU_ZERO(&set);
  sched_getaffinity(0, sizeof set, &set);
  return set;
}

// The first `n` processors of `from` (all of them for 0).
cpu_set_t First(const cpu_set_t& from, int n) {
  cpu_set_t set;
  CPU_ZERO(&set);
  int taken = 0;
  for (int c = 0; c < CPU_SETSIZE && (n == 0 || taken < n); ++c)
    if (CPU_ISSET(c, &from)) CPU_SET(c, &set), ++taken;
  return set;
}

}  // namespace

class TestMachineThreads : public QObject {
  Q_OBJECT
 private slots:
  void startedThreadsMayRunEverywhere_data() {
    QTest::addColumn<int>("processors");
    QTest::newRow("every processor") << 0;
    QTest::newRow("two") << 2;
    QTest::newRow("one") << 1;
  }
  void startedThreadsMayRunEverywhere() {
    QFETCH(int, processors);
    const cpu_set_t all = Affinity();
    if (processors > CPU_COUNT(&all)) QSKIP("not that many processors here");
    // On a thread of the test's own, so that the test's affinity stays;
    // what the rounds saw is checked here.
    cpu_set_t mine = First(all, processors);
    bool pinned = false;
    std::vector<int> runs;
    std::vector<cpu_set_t> seen;
    std::thread caller([&] {
      pinned = sched_setaffinity(0, sizeof mine, &mine) == 0;
      for (int round = 0; round < 20; ++round) {
        std::atomic<int> calls{0};
        cpu_set_t got;
        CPU_ZERO(&got);
        std::thread t = StartThread([&] {
          ++calls;
          got = Affinity();
        });
        t.join();
        runs.push_back(calls.load());
        seen.push_back(got);
      }
    });
    caller.join();
    QVERIFY(pinned);
    QCOMPARE(runs, std::vector<int>(20, 1));
    for (const cpu_set_t& got : seen) QVERIFY(CPU_EQUAL(&got, &mine));
  }
};

QTEST_GUILESS_MAIN(TestMachineThreads)
#include "test_machine_threads.moc"
