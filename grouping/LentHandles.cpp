// Lending result handles to the group being made: moved out of the result
// list in sorted order, and moved back once the group holds its own.
#include "grouping/LentHandles.h"

#include <utility>

#include "grouping/ResultSort.h"

namespace lumgroup {
namespace {

// How far ahead a walk fetches the handles it will move: they lie anywhere
// in the list.
constexpr int kAhead = 16;

}  // namespace

LentHandles::LentHandles(XALListValXALBaseUnknown_var& results, const ResultKeys* keys,
                         const std::vector<int>& positions)
    : _results(results),
      _keys(keys),
      _positions(&positions),
      _count(static_cast<int>(positions.size())) {
  _objects.Reserve(_count);
  for (int k = 0; k < _count; ++k) {
    if (k + kAhead < _count) PrefetchHandle(_results, Source(k + kAhead));
    _objects.Append(std::move(_results[Source(k)]));
  }
}

LentHandles::LentHandles(XALListValXALBaseUnknown_var& results, const ResultKeys* keys, int first,
                         int last)
    : _results(results), _keys(keys), _positions(nullptr), _first(first), _count(last - first + 1) {
  if (_count < 0) _count = 0;
  _objects.Reserve(_count);
  for (int k = 0; k < _count; ++k) {
    if (k + kAhead < _count) PrefetchHandle(_results, Source(k + kAhead));
    _objects.Append(std::move(_results[Source(k)]));
  }
}

LentHandles::~LentHandles() {
  // Only as many as were taken, should taking have stopped half-way.
  const int taken = _objects.Size();
  for (int k = 0; k < taken; ++k) {
    if (k + kAhead < taken) PrefetchHandle(_results, Source(k + kAhead));
    _results[Source(k)] = std::move(_objects[k + 1]);
  }
}

int LentHandles::Source(int k) const {
  const int position = _positions ? (*_positions)[static_cast<std::size_t>(k)] : _first + k;
  return _keys ? _keys->Source(position) : position;
}

}  // namespace lumgroup
