/// @file
/// A hash table of untyped pointers that keeps its elements in insertion order.
#pragma once

#include <vector>

#include "XALTypes.h"

/// A table of pointers that it does not own. Positions are 0-based, in
/// insertion order. The buckets grow with the contents, so Locate stays
/// constant-time whatever the starting bucket count.
class XAL_HOST_API XALSysSimpleHashTable {
 public:
  /// Gives the hash of an element: equal elements must give equal hashes.
  using HashFunction = unsigned int (*)(void* element);
  /// Non-zero when the two elements are equal.
  using EqualFunction = int (*)(void* a, void* b);

  /// An empty table.
  /// @param buckets the starting number of buckets (the table grows).
  /// @param hash the hash of an element.
  /// @param equal whether two elements are equal.
  XALSysSimpleHashTable(int buckets, HashFunction hash, EqualFunction equal);
  /// Frees the table (not its elements).
  ~XALSysSimpleHashTable();
  XALSysSimpleHashTable(const XALSysSimpleHashTable&) = delete;
  XALSysSimpleHashTable& operator=(const XALSysSimpleHashTable&) = delete;

  /// Adds `element` at the next position (equal elements are not merged).
  /// Out of memory it throws std::bad_alloc and the table is as it was.
  /// @param element the element, kept without being owned.
  /// @return 1 when added, 0 for a null element.
  int Insert(void* element);
  /// @param probe an element to compare with.
  /// @return the first stored element equal to `probe`, or null.
  void* Locate(void* probe) const;
  /// @return the number of elements.
  int Size() const;
  /// @param position 0 to Size() - 1, in insertion order.
  /// @return the element at `position`, or null outside the table.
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
