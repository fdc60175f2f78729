#include "machine/processors.h"

#include <sched.h>

#include <thread>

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

}  // namespace vornel
