// Room for the large arrays of one grouping. An array of millions of entries
// lives for one call, so its memory is fresh each time, and the first touch
// of every page of it costs the kernel a fault: 4 KiB pages make that a
// noticeable part of a grouping at a million results. Where the system lends
// 2 MiB pages to memory that asks for them, a large array asks; and an array
// whose every element is written before it is read is not zeroed first.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace lumgroup {

/// Asks the system to back the whole 2 MiB pages inside [data, data + bytes)
/// with 2 MiB pages, when they are first touched; nothing for less than
/// two of them (the eight-byte offsets or prefixes of a million results take
/// nearly four), or where the system does not lend such pages.
void AdviseLargePages(void* data, std::size_t bytes) noexcept;

/// An allocator whose elements, made without a value, are left as they are
/// instead of being zeroed: for arrays whose every element is written before
/// it is read.
template <class T>
struct UnsetAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnsetAllocator<U>;
  };
  UnsetAllocator() = default;
  template <class U>
  UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

/// Makes room in `v` for `n` elements, in large pages when that is many.
template <class Vector>
void ReserveLarge(Vector& v, std::size_t n) {
  if (n <= v.capacity()) return;
  v.reserve(n);
  AdviseLargePages(v.data(), v.capacity() * sizeof(typename Vector::value_type));
}

/// Resizes `v` to `n` elements, in large pages when that is many.
template <class Vector>
void ResizeLarge(Vector& v, std::size_t n) {
  ReserveLarge(v, n);
  v.resize(n);
}

}  // namespace lumgroup
