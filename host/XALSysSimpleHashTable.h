// A hash table of untyped pointers that keeps its elements in insertion order.
#pragma once

#include <vector>

#include "XALTypes.h"

/// A table of pointers that it does not own. Positions are 0-based, in
/// insertion order. The buckets grow with the contents, so Locate stays
/// constant-time whatever the starting bucket count.
class XAL_HOST_API XALSysSimpleHashTable {
 public:
  using HashFunction = unsigned int (*)(void* element);
  /// Non-zero when the two elements are equal.
  using EqualFunction = int (*)(void* a, void* b);

  XALSysSimpleHashTable(int buckets, HashFunction hash, EqualFunction equal);
  ~XALSysSimpleHashTable();
  XALSysSimpleHashTable(const XALSysSimpleHashTable&) = delete;
  XALSysSimpleHashTable& operator=(const XALSysSimpleHashTable&) = delete;

  /// Adds `element` at the next position (equal elements are not merged).
  /// Gives 1 when added, 0 for a null element. Out of memory it throws
  /// std::bad_alloc and the table is as it was.
  int Insert(void* element);
  /// The first stored element equal to `probe`, or null.
  void* Locate(void* probe) const;
  int Size() const;
  /// The element at `position` (0-based), or null outside 0..Size()-1.
  void* Get(int position) const;
  /// Forgets every element (frees none).
  void RemoveAll();

 private:
  void Grow();

  HashFunction _hash;
  EqualFunction _equal;
  std::vector<void*> _elements;
  std::vector<unsigned int> _hashes;
  std::vector<int> _next;
  std::vector<int> _heads;
};
