// Lending result handles to the group being made: moved out of the result
// list in sorted order, and moved back once the group holds its own.
#include "grouping/LentHandles.h"

#include <utility>

namespace lumgroup {

void LentHandles::Return() {
  const int count = static_cast<int>(_sources.size());
  for (int i = 0; i < count; ++i) {
    if (i + 16 < count) PrefetchHandle(_results, _sources[static_cast<std::size_t>(i) + 16]);
    _results[_sources[static_cast<std::size_t>(i)]] = std::move(_objects[i + 1]);
  }
  _sources.clear();
  _objects = XALListValXALBaseUnknown_var();
}

}  // namespace lumgroup
