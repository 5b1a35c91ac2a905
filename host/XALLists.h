/// @file
/// 1-based lists of the host and its raw collections.
#pragma once

#include <vector>

#include "XALUnicodeString.h"
#include "XALVar.h"

/// A 1-based list of values. Indexing outside 1..Size() is a programming
/// error: the host reports it and aborts rather than read past the list.
template <class T>
class XAL_HOST_API XALListVal {
 public:
  /// Comparator of QuickSort: a goes before b when it is negative.
  using Comparator = int (*)(T* a, T* b);

  /// An empty list.
  XALListVal();
  /// A copy of `other` (handles add their references).
  /// @param other the list copied.
  XALListVal(const XALListVal& other);
  /// Takes the elements of `other`, which is left empty.
  /// @param other the list moved from.
  XALListVal(XALListVal&& other) noexcept;
  /// @param other the list copied.
  /// @return this list.
  XALListVal& operator=(const XALListVal& other);
  /// @param other the list moved from; it is left empty.
  /// @return this list.
  XALListVal& operator=(XALListVal&& other) noexcept;
  /// Destroys the elements (handles release their references).
  ~XALListVal();

  /// @return the number of elements.
  int Size() const;
  /// Shrinks (or grows with default values) to `newSize` elements.
  /// @param newSize the new number of elements, from 0.
  void Size(int newSize);
  /// @param position 1 to Size().
  /// @return the element at `position`.
  T& operator[](int position);
  /// @param position 1 to Size().
  /// @return the element at `position`.
  const T& operator[](int position) const;
  /// Appends a copy of `element`.
  /// @param element the element appended.
  /// @return the new size.
  int Append(const T& element);
  /// Appends `element`, moved.
  /// @param element the element appended.
  /// @return the new size.
  int Append(T&& element);
  /// Appends every element of `other`, in order.
  /// @param other the elements appended.
  /// @return the new size.
  int Append(const XALListVal& other);
  /// Removes every element (a handle releases its reference as it goes).
  /// @param release the host's "release the elements" flag; elements are
  ///        values, so both settings release.
  void RemoveAll(int release = 1);
  /// Finds an element.
  /// @param element the value looked for.
  /// @param from the first position looked at (1-based).
  /// @return the 1-based position of the first element equal to `element` at
  ///         or after `from`, 0 when absent.
  int Locate(const T& element, int from = 1) const;
  /// Stable sort in place, O(n log n) on every input.
  /// @param compare a goes before b when it gives a negative number.
  void QuickSort(Comparator compare);
  /// Reserves room for `capacity` elements. An addition of this host, not one
  /// of the list operations every host has: a library loaded into a host must
  /// not require it.
  /// @param capacity how many elements the list will hold.
  void Reserve(int capacity);

  /// @return the elements as a contiguous array (for bulk reads); valid
  ///         until the list changes.
  const T* Data() const;

 private:
  std::vector<T> _items;
};

extern template class XALListVal<XALBaseUnknown_var>;
extern template class XALListVal<XALString>;
extern template class XALListVal<XALUnicodeString>;

/// A list of handles: each element holds one reference.
using XALListValXALBaseUnknown_var = XALListVal<XALBaseUnknown_var>;
/// A list of narrow texts.
using XALListValXALString = XALListVal<XALString>;
/// A list of Unicode texts.
using XALListValXALUnicodeString = XALListVal<XALUnicodeString>;

/// A 1-based collection of ints with its element count.
class XAL_HOST_API XALRawCollint {
 public:
  /// An empty collection.
  XALRawCollint();
  /// Frees the collection.
  ~XALRawCollint();
  /// A copy of `other`.
  /// @param other the collection copied.
  XALRawCollint(const XALRawCollint& other);
  /// @param other the collection copied.
  /// @return this collection.
  XALRawCollint& operator=(const XALRawCollint& other);

  /// @return the number of elements.
  int Size() const;
  /// @param position 1 to Size().
  /// @return the element at `position`.
  int& operator[](int position);
  /// @param position 1 to Size().
  /// @return the element at `position`.
  int operator[](int position) const;
  /// @param value the element appended.
  /// @return the new size.
  int Append(int value);
  /// Removes every element.
  void RemoveAll();

 private:
  std::vector<int> _items;
};

/// A 1-based collection of untyped pointers; it owns nothing.
class XAL_HOST_API XALRawCollPV {
 public:
  /// An empty collection.
  XALRawCollPV();
  /// Frees the collection (not what its pointers point at).
  ~XALRawCollPV();
  /// A copy of `other`'s pointers.
  /// @param other the collection copied.
  XALRawCollPV(const XALRawCollPV& other);
  /// @param other the collection copied.
  /// @return this collection.
  XALRawCollPV& operator=(const XALRawCollPV& other);

  /// @return the number of elements.
  int Size() const;
  /// @param position 1 to Size().
  /// @return the pointer at `position`.
  void* operator[](int position) const;
  /// @param element the pointer appended (may be null).
  /// @return the new size.
  int Append(void* element);
  /// Removes every pointer (frees nothing).
  void RemoveAll();

 private:
  std::vector<void*> _items;
};
