// The failing allocator: every form of operator new and ICU's allocator are
// counted and fail when armed (the throwing forms throw std::bad_alloc, the
// others give null), exactly once, at exactly the k-th attempt; blocks are
// counted until they are freed. Holds under the sanitizers' allocator too.
#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "host/XALBaseUnknown.h"
#include "host/XALVar.h"
#include "reference/host/XALHostControl.h"
#include "tests/allocation/FailingAllocator.h"

namespace {

struct alignas(64) Wide {
  char bytes[64];
};

/// One allocation of one form, and its release. Gives false when the
/// allocation failed (null, or std::bad_alloc for a throwing form).
struct Form {
  const char* name;
  bool throws;
  std::function<bool()> allocateAndFree;
};

template <typename T>
bool Kept(T* p) {
  // The pointer goes through a volatile so the pair is not optimised away.
  T* volatile kept = p;
  return kept != nullptr;
}

std::vector<Form> Forms() {
  return {
      {"new", true,
       [] {
         auto* p = new int(7);
         bool ok = Kept(p);
         delete p;
         return ok;
       }},
      {"new[]", true,
       [] {
         auto* p = new int[9];
         bool ok = Kept(p);
         delete[] p;
         return ok;
       }},
      {"nothrow new", false,
       [] {
         auto* p = new (std::nothrow) int(7);
         bool ok = Kept(p);
         delete p;
         return ok;
       }},
      {"nothrow new[]", false,
       [] {
         auto* p = new (std::nothrow) int[9];
         bool ok = Kept(p);
         delete[] p;
         return ok;
       }},
      {"aligned new", true,
       [] {
         auto* p = new Wide();
         bool ok = Kept(p) && reinterpret_cast<std::uintptr_t>(p) % 64 == 0;
         delete p;
         return ok;
       }},
      {"aligned new[]", true,
       [] {
         auto* p = new Wide[3];
         bool ok = Kept(p);
         delete[] p;
         return ok;
       }},
      {"aligned nothrow new", false,
       [] {
         auto* p = new (std::nothrow) Wide();
         bool ok = Kept(p);
         delete p;
         return ok;
       }},
      {"aligned nothrow new[]", false,
       [] {
         auto* p = new (std::nothrow) Wide[3];
         bool ok = Kept(p);
         delete[] p;
         return ok;
       }},
      {"operator new called directly", true,
       [] {
         void* p = ::operator new(24);
         bool ok = Kept(p);
#if defined(__cpp_sized_deallocation)
         ::operator delete(p, 24);  // the sized form, where the compiler has it
#else
         ::operator delete(p);
#endif
         return ok;
       }},
      {"aligned operator new called directly", true,
       [] {
         void* p = ::operator new (128, std::align_val_t{256});
         bool ok = Kept(p) && reinterpret_cast<std::uintptr_t>(p) % 256 == 0;
#if defined(__cpp_sized_deallocation)
         ::operator delete (p, 128, std::align_val_t{256});
#else
         ::operator delete (p, std::align_val_t{256});
#endif
         return ok;
       }},
      {"a vector growing", true,
       [] {
         std::vector<int> v;
         v.reserve(100);
         return Kept(v.data());
       }},
      {"a UTF-16 string growing", true,
       [] {
         std::u16string s(40, u'x');
         return Kept(s.data());
       }},
      {"make_shared", true,
       [] {
         auto p = std::make_shared<long>(3);
         return Kept(p.get());
       }},
      {"a component", false,
       [] {
         auto p = XALVar<XALBaseUnknown>::Adopt(new XALBaseUnknown());
         return static_cast<bool>(p);
       }},
      {"ICU", false,
       [] {
         // A buffer longer than the string's own stack space comes from ICU's
         // allocator; without it the string is bogus.
         icu::UnicodeString s(200, UChar32{0x41}, 200);
         return !s.isBogus();
       }},
  };
}

/// Runs one form with its failure armed at attempt 1; gives whether it
/// allocated, with a thrown std::bad_alloc counting as failing.
bool RunArmed(const Form& form, bool& threw) {
  threw = false;
  lumalloc::ScopedFailure failure(1);
  try {
    return form.allocateAndFree();
  } catch (const std::bad_alloc&) {
    threw = true;
    return false;
  }
}

TEST(FailingAllocator, EveryFormIsCountedAndFailsWhenArmed) {
  ASSERT_TRUE(lumalloc::IcuAllocatesHere());
  for (const Form& form : Forms()) {
    SCOPED_TRACE(form.name);
    const long live = lumalloc::LiveBlockCount();
    const long before = lumalloc::AllocationCount();
    ASSERT_TRUE(form.allocateAndFree());
    EXPECT_EQ(lumalloc::AllocationCount() - before, 1) << "one allocation counted";
    EXPECT_EQ(lumalloc::LiveBlockCount(), live) << "its block counted and freed";

    bool threw = false;
    EXPECT_FALSE(RunArmed(form, threw));
    EXPECT_TRUE(lumalloc::FailureHappened());
    EXPECT_EQ(threw, form.throws);
    EXPECT_EQ(lumalloc::LiveBlockCount(), live);
    // The failure fired once: the next attempt succeeds.
    EXPECT_TRUE(form.allocateAndFree());
  }
}

TEST(FailingAllocator, OnlyTheKthAttemptFailsAndOnlyOnce) {
  for (long k : {1, 2, 3, 5}) {
    SCOPED_TRACE(k);
    std::vector<void*> blocks;
    blocks.reserve(6);
    lumalloc::FailAllocationAt(k);
    for (int i = 1; i <= 6; ++i) blocks.push_back(::operator new(8, std::nothrow));
    lumalloc::FailAllocationAt(0);
    for (int i = 1; i <= 6; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(blocks[static_cast<std::size_t>(i - 1)] == nullptr, i == k);
    }
    for (void* block : blocks) ::operator delete(block);
  }
}

TEST(FailingAllocator, DisarmingBeforeTheAttemptLeavesEverythingWorking) {
  lumalloc::FailAllocationAt(2);
  auto* first = new int(1);
  lumalloc::FailAllocationAt(0);
  EXPECT_FALSE(lumalloc::FailureHappened());
  auto* second = new int(2);
  EXPECT_EQ(*first + *second, 3);
  delete first;
  delete second;
  EXPECT_FALSE(lumalloc::FailureHappened());
}

TEST(FailingAllocator, ALeakShowsInTheLiveBlocks) {
  const long live = lumalloc::LiveBlockCount();
  auto* kept = new std::string(100, 'x');  // two blocks: the string and its text
  EXPECT_EQ(lumalloc::LiveBlockCount() - live, 2);
  delete kept;
  EXPECT_EQ(lumalloc::LiveBlockCount(), live);
}

}  // namespace
