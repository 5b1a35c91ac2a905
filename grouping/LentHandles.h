// Handing result handles to the group being made: moved out of the result
// list in sorted order, and released once the group holds its own.
#pragma once

#include <vector>

#include "host/LUMOrvexBubble.h"

namespace lumgroup {

class ResultKeys;

/// The handles of one group's results, given by their sorted positions:
/// moved out of the result list (no reference changes) when it is made, and
/// released when it goes, right after the group has taken its own references
/// to the same objects. Their places in the list are left empty: each result
/// belongs to one group, and the list is not read again once its groups are
/// made. Sorted position p is list position keys->Source(p), or p itself
/// without keys. The list, the keys and the positions must outlive it,
/// unchanged.
class LentHandles {
 public:
  /// The handles of the results at the sorted `positions`, in that order.
  LentHandles(XALListValXALBaseUnknown_var& results, const ResultKeys* keys,
              const std::vector<int>& positions);
  /// The handles of the results at the sorted positions first..last.
  LentHandles(XALListValXALBaseUnknown_var& results, const ResultKeys* keys, int first, int last);
  ~LentHandles();
  LentHandles(const LentHandles&) = delete;
  LentHandles& operator=(const LentHandles&) = delete;

  /// The handles lent, in sorted order.
  const XALListValXALBaseUnknown_var& Objects() const { return _objects; }

 private:
  /// Moves the handles out of the list into _objects.
  void Lend();
  /// The list position of the k-th handle lent (0-based k).
  int Source(int k) const;

  XALListValXALBaseUnknown_var& _results;
  const ResultKeys* _keys;
  const std::vector<int>* _positions;  // or the range from _first on
  int _first = 0;
  int _count = 0;
  XALListValXALBaseUnknown_var _objects;
};

}  // namespace lumgroup
