// Every form of the global operator new and delete, and ICU's allocator, on
// top of malloc and free, with one count of attempts and one armed failure.
// malloc and free stay underneath, so the sanitizers' allocator still checks
// every block.
#include "tests/allocation/FailingAllocator.h"

#include <unicode/uclean.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#define LUMALLOC_EXPORT __attribute__((visibility("default")))

namespace {

std::atomic<long> g_attempts{0};
// The attempt number that fails; 0 when none is armed.
std::atomic<long> g_failing{0};
std::atomic<bool> g_failed{false};
std::atomic<long> g_live{0};
bool g_icuHere = false;

/// Counts one attempt and tells whether it is the one that must fail.
bool ThisAttemptFails() noexcept {
  const long attempt = g_attempts.fetch_add(1, std::memory_order_relaxed) + 1;
  long failing = g_failing.load(std::memory_order_relaxed);
  if (failing == 0 || attempt != failing) return false;
  if (!g_failing.compare_exchange_strong(failing, 0)) return false;
  g_failed.store(true);
  return true;
}

/// One block from malloc, or null.
void* RawAllocate(std::size_t size, std::size_t alignment) noexcept {
  if (size == 0) size = 1;
  void* memory = nullptr;
  if (alignment <= alignof(std::max_align_t)) {
    memory = std::malloc(size);
  } else if (::posix_memalign(&memory, std::max(alignment, sizeof(void*)), size) != 0) {
    memory = nullptr;
  }
  if (memory != nullptr) g_live.fetch_add(1, std::memory_order_relaxed);
  return memory;
}

/// The nothrow forms: null for the armed failure or a real shortage.
void* Allocate(std::size_t size, std::size_t alignment) noexcept {
  if (ThisAttemptFails()) return nullptr;
  return RawAllocate(size, alignment);
}

/// The throwing forms: the armed failure throws at once (no new handler
/// can retry it away); a real shortage asks the new handler first, as the
/// standard forms do.
void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
  if (ThisAttemptFails()) throw std::bad_alloc();
  for (;;) {
    if (void* memory = RawAllocate(size, alignment)) return memory;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void Release(void* memory) noexcept {
  if (memory == nullptr) return;
  std::free(memory);
  g_live.fetch_sub(1, std::memory_order_relaxed);
}

void* U_CALLCONV IcuAllocate(const void*, std::size_t size) {
  return Allocate(size, alignof(std::max_align_t));
}

void* U_CALLCONV IcuReallocate(const void*, void* memory, std::size_t size) {
  if (ThisAttemptFails()) return nullptr;
  void* moved = std::realloc(memory, size != 0 ? size : 1);
  if (moved != nullptr && memory == nullptr) g_live.fetch_add(1, std::memory_order_relaxed);
  return moved;
}

void U_CALLCONV IcuFree(const void*, void* memory) { Release(memory); }

// Before any other static initialisation, so that ICU has allocated nothing
// yet.
__attribute__((constructor(101))) void RouteIcuAllocations() {
  UErrorCode status = U_ZERO_ERROR;
  u_setMemoryFunctions(nullptr, IcuAllocate, IcuReallocate, IcuFree, &status);
  g_icuHere = U_SUCCESS(status);
}

}  // namespace

namespace lumalloc {

long AllocationCount() { return g_attempts.load(); }

long LiveBlockCount() { return g_live.load(); }

void FailAllocationAt(long n) {
  if (n > 0) {
    g_failed.store(false);
    g_failing.store(g_attempts.load() + n);
  } else {
    g_failing.store(0);
  }
}

bool FailureHappened() { return g_failed.load(); }

bool IcuAllocatesHere() { return g_icuHere; }

}  // namespace lumalloc

// ------------------------------------------------------------- replacements

constexpr std::size_t kPlain = alignof(std::max_align_t);

LUMALLOC_EXPORT void* operator new(std::size_t size) { return AllocateOrThrow(size, kPlain); }
LUMALLOC_EXPORT void* operator new[](std::size_t size) { return AllocateOrThrow(size, kPlain); }
LUMALLOC_EXPORT void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, kPlain);
}
LUMALLOC_EXPORT void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, kPlain);
}
LUMALLOC_EXPORT void* operator new(std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
LUMALLOC_EXPORT void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
LUMALLOC_EXPORT void* operator new(std::size_t size, std::align_val_t alignment,
                                   const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(alignment));
}
LUMALLOC_EXPORT void* operator new[](std::size_t size, std::align_val_t alignment,
                                     const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(alignment));
}

LUMALLOC_EXPORT void operator delete(void* memory) noexcept { Release(memory); }
LUMALLOC_EXPORT void operator delete[](void* memory) noexcept { Release(memory); }
LUMALLOC_EXPORT void operator delete(void* memory, std::size_t) noexcept { Release(memory); }
LUMALLOC_EXPORT void operator delete[](void* memory, std::size_t) noexcept { Release(memory); }
LUMALLOC_EXPORT void operator delete(void* memory, const std::nothrow_t&) noexcept {
  Release(memory);
}
LUMALLOC_EXPORT void operator delete[](void* memory, const std::nothrow_t&) noexcept {
  Release(memory);
}
LUMALLOC_EXPORT void operator delete(void* memory, std::align_val_t) noexcept { Release(memory); }
LUMALLOC_EXPORT void operator delete[](void* memory, std::align_val_t) noexcept { Release(memory); }
LUMALLOC_EXPORT void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
  Release(memory);
}
LUMALLOC_EXPORT void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
  Release(memory);
}
LUMALLOC_EXPORT void operator delete(void* memory, std::align_val_t,
                                     const std::nothrow_t&) noexcept {
  Release(memory);
}
LUMALLOC_EXPORT void operator delete[](void* memory, std::align_val_t,
                                       const std::nothrow_t&) noexcept {
  Release(memory);
}
