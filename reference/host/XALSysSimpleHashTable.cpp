// The host's hash table of untyped pointers, in insertion order.
#include "host/XALSysSimpleHashTable.h"

#include <algorithm>
#include <new>

// Layout: the elements and their hashes sit in insertion order. Each bucket
// is a circular chain through `_next`; its head slot holds the chain's last
// (newest) position, so an insertion appends in constant time and a walk
// from `_next[last]` visits the bucket's elements oldest first. Locate thus
// finds the first inserted of several equal elements.

XALSysSimpleHashTable::XALSysSimpleHashTable(int buckets, HashFunction hash, EqualFunction equal)
    : _hash(hash), _equal(equal), _heads(buckets > 0 ? static_cast<std::size_t>(buckets) : 1, -1) {}

XALSysSimpleHashTable::~XALSysSimpleHashTable() = default;

namespace {

/// Room for one more element, made ahead with the vector's own growth (so
/// that appending stays amortised constant time).
template <class T>
void MakeRoomForOne(std::vector<T>& items) {
  if (items.size() == items.capacity()) items.reserve(std::max<std::size_t>(8, items.size() * 2));
}

void Link(std::vector<int>& heads, std::vector<int>& next, unsigned int hash, int position) {
  int& last = heads[hash % heads.size()];
  if (last < 0) {
    next[static_cast<std::size_t>(position)] = position;
  } else {
    next[static_cast<std::size_t>(position)] = next[static_cast<std::size_t>(last)];
    next[static_cast<std::size_t>(last)] = position;
  }
  last = position;
}

}  // namespace

int XALSysSimpleHashTable::Insert(void* element) {
  if (element == nullptr || _hash == nullptr) return 0;
  const unsigned int hash = _hash(element);
  // Out of memory, the insertion throws std::bad_alloc with the table as it
  // was: the room is made before anything changes.
  MakeRoomForOne(_elements);
  MakeRoomForOne(_hashes);
  MakeRoomForOne(_next);
  const int position = static_cast<int>(_elements.size());
  _elements.push_back(element);
  _hashes.push_back(hash);
  _next.push_back(-1);
  Link(_heads, _next, hash, position);
  // Keep at most one element per bucket on average.
  if (_elements.size() > _heads.size()) Grow();
  return 1;
}

void XALSysSimpleHashTable::Grow() {
  // A table that cannot grow keeps its buckets: it still finds every
  // element, only with longer chains.
  std::vector<int> heads;
  try {
    heads.assign(_heads.size() * 2 + 1, -1);
  } catch (const std::bad_alloc&) {
    return;
  }
  _heads.swap(heads);
  const int count = static_cast<int>(_elements.size());
  for (int position = 0; position < count; ++position)
    Link(_heads, _next, _hashes[static_cast<std::size_t>(position)], position);
}

void* XALSysSimpleHashTable::Locate(void* probe) const {
  if (probe == nullptr || _hash == nullptr || _elements.empty()) return nullptr;
  const unsigned int hash = _hash(probe);
  const int last = _heads[hash % _heads.size()];
  if (last < 0) return nullptr;
  const int first = _next[static_cast<std::size_t>(last)];
  int position = first;
  do {
    const auto p = static_cast<std::size_t>(position);
    if (_hashes[p] == hash && (_equal == nullptr ? _elements[p] == probe
                                                 : _equal(_elements[p], probe) != 0))
      return _elements[p];
    position = _next[p];
  } while (position != first);
  return nullptr;
}

int XALSysSimpleHashTable::Size() const { return static_cast<int>(_elements.size()); }

void* XALSysSimpleHashTable::Get(int position) const {
  if (position < 0 || position >= Size()) return nullptr;
  return _elements[static_cast<std::size_t>(position)];
}

void XALSysSimpleHashTable::RemoveAll() {
  _elements.clear();
  _hashes.clear();
  _next.clear();
  std::fill(_heads.begin(), _heads.end(), -1);
}
