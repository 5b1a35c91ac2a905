// Lending result handles to the group being made: moved out of the result
// list in sorted order, and moved back once the group holds its own.
#pragma once

#include <cstddef>
#include <vector>

#include "host/LUMOrvexBubble.h"

namespace lumgroup {

/// Starts fetching the handle at 1-based list position `source` of
/// `results`, for a walk in sorted order that takes it a little later.
inline void PrefetchHandle(const XALListValXALBaseUnknown_var& results, int source) {
  if (source >= 1 && source <= results.Size()) __builtin_prefetch(results.Data() + source - 1);
}

/// The handles of one group's results, moved out of the result list (no
/// reference changes) and moved back when it goes or Return() is called, so
/// that the result list keeps one reference per object to the end and
/// releases them in its own order. The list must outlive it and keep its
/// size meanwhile.
class LentHandles {
 public:
  explicit LentHandles(XALListValXALBaseUnknown_var& results) : _results(results) {}
  ~LentHandles() { Return(); }
  LentHandles(const LentHandles&) = delete;
  LentHandles& operator=(const LentHandles&) = delete;

  void Reserve(int count) {
    _objects.Reserve(count);
    _sources.reserve(static_cast<std::size_t>(count));
  }
  /// Takes the handle at 1-based list position `source` (null ones too).
  void Take(int source) {
    _sources.push_back(source);
    _objects.Append(std::move(_results[source]));
  }
  /// Takes the handles of the results at the sorted `positions`, in that
  /// order: list position `source(p)` for each position p. The handles lie
  /// anywhere in the list, so they are fetched a little ahead.
  template <class Source>
  void TakeSorted(const std::vector<int>& positions, Source&& source) {
    const std::size_t count = positions.size();
    Reserve(static_cast<int>(count));
    for (std::size_t k = 0; k < count; ++k) {
      if (k + 16 < count) PrefetchHandle(_results, source(positions[k + 16]));
      Take(source(positions[k]));
    }
  }
  /// The handles taken, in the order they were taken.
  const XALListValXALBaseUnknown_var& Objects() const { return _objects; }
  /// Puts every handle back where it came from; nothing is lent after.
  void Return();

 private:
  XALListValXALBaseUnknown_var& _results;
  XALListValXALBaseUnknown_var _objects;
  std::vector<int> _sources;
};

}  // namespace lumgroup
