// XALBaseUnknown::operator new defined again in the program: the dynamic
// linker binds every call of it, the host's own and the plug-in's, to this
// one, which counts, fails when asked and otherwise hands over to the host's.
#include "tests/support/recorders/ComponentFailures.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "host/XALBaseUnknown.h"

namespace {

std::atomic<long> g_attempts{0};
/// The attempt (counted by g_attempts) that fails; 0: none.
std::atomic<long> g_failing{0};

using Allocate = void* (*)(std::size_t) noexcept;

/// The host's component allocator: the next definition after this program's.
Allocate HostAllocate() {
  static const Allocate host = [] {
    void* found = dlsym(RTLD_NEXT, "_ZN14XALBaseUnknownnwEm");
    if (!found) {
      std::fprintf(stderr, "the host's XALBaseUnknown::operator new is not found\n");
      std::abort();
    }
    return reinterpret_cast<Allocate>(found);
  }();
  return host;
}

}  // namespace

void* XALBaseUnknown::operator new(std::size_t size) noexcept {
  const long attempt = g_attempts.fetch_add(1) + 1;
  long failing = g_failing.load();
  if (failing != 0 && attempt == failing && g_failing.compare_exchange_strong(failing, 0))
    return nullptr;
  return HostAllocate()(size);
}

namespace lumotest {

long ComponentAllocationCount() { return g_attempts.load(); }

void FailComponentAllocationAt(long n) { g_failing.store(n > 0 ? g_attempts.load() + n : 0); }

}  // namespace lumotest
