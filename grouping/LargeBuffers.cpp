// Room for the large arrays of one grouping.
#include "grouping/LargeBuffers.h"

#include <sys/mman.h>

#include <cstdint>

namespace lumgroup {

void AdviseLargePages(void* data, std::size_t bytes) noexcept {
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  if (!data || bytes < 2 * kLargePage) return;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t end = (start + bytes) & ~(kLargePage - 1);
  // Only advice: where it is refused, the pages stay as they would have been.
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace lumgroup
