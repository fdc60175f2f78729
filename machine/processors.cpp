#include "machine/processors.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <memory>
#include <thread>
#include <utility>

namespace vornel {

int UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? int(n) : 1;
}

int OutlineProjectors(int processors) { return processors > 2 ? 1 : 0; }

std::thread StartThread(std::function<void()> body) {
#ifdef __linux__
  cpu_set_t all, others;
  CPU_ZERO(&all);
  const int here = sched_getcpu();
  if (here < 0 || here >= CPU_SETSIZE || sched_getaffinity(0, sizeof all, &all) != 0 || CPU_COUNT(&all) < 2 ||
      !CPU_ISSET(here, &all))
    return std::thread(std::move(body));
  others = all;
  CPU_CLR(here, &others);
  // The thread takes back every processor only once it has been moved:
  // before that it waits (a moment at most, on a processor of its own).
  auto moved = std::make_shared<std::atomic<bool>>(false);
  std::thread t([moved, all, body = std::move(body)] {
    moved->wait(false);
    sched_setaffinity(0, sizeof all, &all);
    body();
  });
  // Only advice: where it cannot be moved, the thread runs where it is.
  pthread_setaffinity_np(t.native_handle(), sizeof others, &others);
  moved->store(true);
  moved->notify_one();
  return t;
#else
  return std::thread(std::move(body));
#endif
}

}  // namespace vornel
