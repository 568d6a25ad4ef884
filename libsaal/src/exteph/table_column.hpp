// One column of a stored ephemeris table (its times, states or revolution numbers): a run of
// trivially copyable values. Columns of a megabyte and more live in pages of their own, which the
// kernel moves to a larger range when the column grows, without copying them or faulting them in
// again: a long table built a block at a time then pays for each point once, where a vector
// would copy what it holds into fresh pages at every doubling. Smaller columns stay on the heap.
#pragma once

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace saal::exteph {

template <class T>
class TableColumn {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>);

 public:
  TableColumn() = default;
  ~TableColumn() { release(); }
  TableColumn(const TableColumn&) = delete;
  TableColumn& operator=(const TableColumn&) = delete;

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  const T& front() const { return data_[0]; }
  const T& back() const { return data_[size_ - 1]; }

  // Room for n values, the ones held kept; std::bad_alloc leaves the column as it was.
  void reserve(std::size_t n) {
    if (n <= capacity_) return;
    if (n > std::size_t(-1) / sizeof(T) / 2) throw std::bad_alloc();
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kPagedBytes) {
      void* grown = std::realloc(paged_ ? nullptr : data_, bytes);
      if (!grown) throw std::bad_alloc();
      data_ = static_cast<T*>(grown);
      capacity_ = n;
      return;
    }
    const std::size_t mapped = round_to_pages(bytes);
    void* grown = paged_ ? mremap(data_, mapped_bytes_, mapped, MREMAP_MAYMOVE)
                         : mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (grown == MAP_FAILED) throw std::bad_alloc();
    if (!paged_) {
      if (size_ > 0) std::memcpy(grown, data_, size_ * sizeof(T));
      std::free(data_);
    }
    data_ = static_cast<T*>(grown);
    paged_ = true;
    mapped_bytes_ = mapped;
    capacity_ = mapped / sizeof(T);
  }

  // Within the capacity reserved (the callers reserve first, so that no add can fail half way).
  void push_back(const T& value) { data_[size_++] = value; }
  void resize(std::size_t n) {
    for (std::size_t i = size_; i < n; ++i) data_[i] = T{};
    size_ = n;
  }
  void insert(std::size_t index, const T& value) {
    std::memmove(data_ + index + 1, data_ + index, (size_ - index) * sizeof(T));
    data_[index] = value;
    ++size_;
  }

 private:
  static constexpr std::size_t kPagedBytes = std::size_t{1} << 20;
  static std::size_t round_to_pages(std::size_t bytes) {
    constexpr std::size_t page = 4096;
    return (bytes + page - 1) / page * page;
  }
  void release() noexcept {
    if (paged_) munmap(data_, mapped_bytes_);
    else std::free(data_);
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  bool paged_ = false;
  std::size_t mapped_bytes_ = 0;
};

}  // namespace saal::exteph
