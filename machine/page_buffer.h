#pragma once
// A fixed-size array of plain values in whole pages of its own, zeroed by
// the system. Large ones ask for huge pages: a 1000 x 1000 picture then
// costs two page faults instead of a thousand, which on a virtual machine is
// milliseconds of every drawing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

namespace vornel {

// Raw zeroed memory of at least `bytes`; nullptr when there is none.
void* AllocatePages(size_t bytes, size_t& mapped);
void FreePages(void* p, size_t mapped);

template <typename T>
class PageBuffer {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  PageBuffer() = default;
  ~PageBuffer() { FreePages(data_, mapped_); }
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;
  PageBuffer(PageBuffer&& o) noexcept { Swap(o); }
  PageBuffer& operator=(PageBuffer&& o) noexcept {
    Swap(o);
    return *this;
  }

  // `n` values, all `value`. Throws std::bad_alloc when there is no memory.
  void Assign(size_t n, T value);

  T* data() { return data_; }
  const T* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  std::span<const T> View() const { return {data_, size_}; }
  // Has the system provide every page now (a write to each leaves it as
  // it is), rather than at the first use of each.
  void Populate() {
    auto* const bytes = reinterpret_cast<volatile unsigned char*>(data_);
    for (size_t at = 0; at < size_ * sizeof(T); at += 4096) bytes[at] = bytes[at];
  }

 private:
  void Swap(PageBuffer& o) {
    std::swap(data_, o.data_);
    std::swap(size_, o.size_);
    std::swap(mapped_, o.mapped_);
  }
  T* data_ = nullptr;
  size_t size_ = 0;
  size_t mapped_ = 0;
};

template <typename T>
void PageBuffer<T>::Assign(size_t n, T value) {
  FreePages(data_, mapped_);
  data_ = nullptr, size_ = 0, mapped_ = 0;
  if (n == 0) return;
  if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
  void* p = AllocatePages(n * sizeof(T), mapped_);
  if (!p) throw std::bad_alloc();
  data_ = static_cast<T*>(p);
  size_ = n;
  // Fresh pages are zero: a zero value costs nothing more.
  const T zero{};
  if (std::memcmp(&value, &zero, sizeof(T)) != 0)
    for (size_t i = 0; i < n; ++i) data_[i] = value;
}

}  // namespace vornel
