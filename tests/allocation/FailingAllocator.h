// A failing allocator for tests: a program linked with this library has every
// form of the global operator new and operator delete replaced, and ICU's
// allocator too, so that a test can count the allocations an operation makes
// and make the k-th of them fail: a throwing form then throws
// std::bad_alloc, a nothrow form and ICU's allocator give null.
//
//   lumalloc::FailAllocationAt(3);   // the third allocation from now fails
//   operation();
//   lumalloc::FailAllocationAt(0);
//   if (lumalloc::FailureHappened()) ...
//
// Only test programs link it; it counts from the start of the program.
#pragma once

namespace lumalloc {

/// Allocations attempted since the program started (failed ones too):
/// operator new of every form and ICU's allocator, reallocation included.
long AllocationCount();

/// Blocks given out by these allocators and not yet freed. ICU blocks freed
/// here that ICU allocated before the program started are not counted, so
/// compare two readings rather than reading one.
long LiveBlockCount();

/// Makes the n-th allocation from now fail (1: the next one); 0 or less turns
/// the failure off. It fires once.
void FailAllocationAt(long n);

/// Whether the failure armed by the last FailAllocationAt with n > 0 has
/// happened (turning the failure off keeps the answer).
bool FailureHappened();

/// Whether ICU allocates through these functions (its allocator could be
/// set before ICU allocated anything).
bool IcuAllocatesHere();

/// Arms the failure of the n-th allocation for its lifetime and turns it off
/// at the end of it, also when the scope is left by an exception.
class ScopedFailure {
 public:
  explicit ScopedFailure(long n) { FailAllocationAt(n); }
  ~ScopedFailure() { FailAllocationAt(0); }
  ScopedFailure(const ScopedFailure&) = delete;
  ScopedFailure& operator=(const ScopedFailure&) = delete;
};

}  // namespace lumalloc
