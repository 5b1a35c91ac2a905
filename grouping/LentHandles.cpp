// Handing result handles to the group being made: moved out of the result
// list in sorted order, and released once the group holds its own.
#include "grouping/LentHandles.h"

#include <algorithm>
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
  Lend();
}

LentHandles::LentHandles(XALListValXALBaseUnknown_var& results, const ResultKeys* keys, int first,
                         int last)
    : _results(results), _keys(keys), _positions(nullptr), _first(first), _count(last - first + 1) {
  if (_count < 0) _count = 0;
  Lend();
}

void LentHandles::Lend() {
  lumo::ReserveRoom(_objects, _count);
  // The list does not change its size while its handles are moved out: where
  // it lies, and how long it is, are asked once. The list position of each
  // handle is worked out once, when its fetch starts, and kept in a ring
  // until the handle is moved.
  const XALBaseUnknown_var* const handles = _results.Data();
  const int size = _results.Size();
  int ahead[kAhead];
  auto fetch = [&](int k) {
    const int source = Source(k);
    ahead[k % kAhead] = source;
    if (source >= 1 && source <= size) __builtin_prefetch(handles + source - 1);
  };
  for (int k = 0; k < std::min(_count, kAhead); ++k) fetch(k);
  for (int k = 0; k < _count; ++k) {
    const int source = ahead[k % kAhead];
    if (k + kAhead < _count) fetch(k + kAhead);
    _objects.Append(std::move(_results[source]));
  }
}

LentHandles::~LentHandles() {
  // The group holds its own references now, and has just touched every
  // object to take them: the handles are released here, while the objects
  // are still at hand, instead of going back to the list and being released
  // with it, object by cold object, at the end. Their places in the list stay
  // empty.
  _objects = XALListValXALBaseUnknown_var();
}

int LentHandles::Source(int k) const {
  const int position = _positions ? (*_positions)[static_cast<std::size_t>(k)] : _first + k;
  return _keys ? _keys->Source(position) : position;
}

}  // namespace lumgroup
