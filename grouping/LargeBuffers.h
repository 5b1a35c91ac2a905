// Room for the large arrays of one grouping. An array of millions of entries
// lives for one call, so its memory is fresh each time, and the first touch
// of every page of it costs the kernel a fault: 4 KiB pages make that a
// noticeable part of a grouping at a million results. Where the system lends
// 2 MiB pages to memory that asks for them, a large array asks.
#pragma once

#include <cstddef>
#include <vector>

namespace lumgroup {

/// Asks the system to back the whole 2 MiB pages inside [data, data + bytes)
/// with 2 MiB pages, when they are first touched; nothing for less than
/// a few of them, or where the system does not lend such pages.
void AdviseLargePages(void* data, std::size_t bytes) noexcept;

/// Makes room in `v` for `n` elements, in large pages when that is many.
template <class T>
void ReserveLarge(std::vector<T>& v, std::size_t n) {
  if (n <= v.capacity()) return;
  v.reserve(n);
  AdviseLargePages(v.data(), v.capacity() * sizeof(T));
}

/// Resizes `v` to `n` elements (each `value`), in large pages when that is
/// many.
template <class T>
void ResizeLarge(std::vector<T>& v, std::size_t n, const T& value = T()) {
  ReserveLarge(v, n);
  v.resize(n, value);
}

}  // namespace lumgroup
