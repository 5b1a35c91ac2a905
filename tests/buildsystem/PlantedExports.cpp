// A library that lets out what the platform libraries must not: a function
// the shipped headers do not declare, one of the tests' counters, and the
// instantiations of a standard template. The export check must reject it.
#include "host/XALTypes.h"

// As in a library whose standard headers come in with visible templates.
#pragma GCC visibility push(default)
#include <algorithm>
#include <vector>
#pragma GCC visibility pop

namespace lumref {

XAL_HOST_API int RefreshCount() { return 0; }

XAL_HOST_API std::vector<long> UndeclaredHelper(long n) {
  std::vector<long> values;
  for (long i = 0; i < n; ++i) values.push_back(n - i);
  std::stable_sort(values.begin(), values.end(), [](long a, long b) { return a < b; });
  return values;
}

}  // namespace lumref
