// The allocation-failure hook of the component allocator, for the tests: a
// program that links this has XALBaseUnknown::operator new counted and, when
// asked, failed once, ahead of the host's own allocator (which it calls
// otherwise). The shipped host has no such hook.
#pragma once

namespace lumotest {

/// Component allocations attempted since the program started (failed ones
/// too).
long ComponentAllocationCount();
/// Makes the n-th component allocation from now fail (1: the next one); 0
/// turns the hook off. The hook fires once.
void FailComponentAllocationAt(long n);

}  // namespace lumotest
