#include "machine/page_buffer.h"

#include <cstdint>
#include <cstring>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace vornel {

namespace {
constexpr size_t kHuge = size_t(2) << 20;
// Below this, huge pages would waste more than they save.
constexpr size_t kHugeFrom = size_t(512) << 10;
}  // namespace

#ifdef __linux__

void* AllocatePages(size_t bytes, size_t& mapped) {
  mapped = 0;
  if (bytes > SIZE_MAX - 2 * kHuge) return nullptr;
  if (bytes < kHugeFrom) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    mapped = bytes;
    return p;
  }
  // Huge pages need an aligned start: map one more, trim both ends.
  const size_t size = (bytes + kHuge - 1) / kHuge * kHuge;
  void* raw = mmap(nullptr, size + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kHuge - 1) & ~uintptr_t(kHuge - 1);
  if (aligned > start) munmap(raw, aligned - start);
  if (const size_t tail = start + size + kHuge - (aligned + size); tail > 0)
    munmap(reinterpret_cast<void*>(aligned + size), tail);
  void* p = reinterpret_cast<void*>(aligned);
  // Only advice: without huge pages the memory works all the same.
  madvise(p, size, MADV_HUGEPAGE);
  mapped = size;
  return p;
}

void FreePages(void* p, size_t mapped) {
  if (p) munmap(p, mapped);
}

#else

void* AllocatePages(size_t bytes, size_t& mapped) {
  mapped = bytes;
  void* p = ::operator new(bytes, std::nothrow);
  if (p) std::memset(p, 0, bytes);
  return p;
}

void FreePages(void* p, size_t) { ::operator delete(p); }

#endif

}  // namespace vornel
