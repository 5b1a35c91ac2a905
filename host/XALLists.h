// 1-based lists of the host and its raw collections.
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

  XALListVal();
  XALListVal(const XALListVal&);
  XALListVal(XALListVal&&) noexcept;
  XALListVal& operator=(const XALListVal&);
  XALListVal& operator=(XALListVal&&) noexcept;
  ~XALListVal();

  int Size() const;
  /// Shrinks (or grows with default values) to `newSize` elements.
  void Size(int newSize);
  T& operator[](int position);
  const T& operator[](int position) const;
  /// Appends; gives the new size.
  int Append(const T& element);
  int Append(T&& element);
  /// Appends every element of `other`, in order.
  int Append(const XALListVal& other);
  /// Removes every element (a handle releases its reference as it goes). The
  /// argument is the host's "release the elements" flag; elements are values,
  /// so both settings release.
  void RemoveAll(int release = 1);
  /// 1-based position of the first element equal to `element` at or after
  /// `from`, 0 when absent.
  int Locate(const T& element, int from = 1) const;
  /// Stable sort in place, O(n log n) on every input.
  void QuickSort(Comparator compare);
  /// Reserves room for `capacity` elements. An addition of this host, not one
  /// of the list operations every host has: a library loaded into a host must
  /// not require it.
  void Reserve(int capacity);

  /// The elements as a contiguous array (for bulk reads).
  const T* Data() const;

 private:
  std::vector<T> _items;
};

extern template class XALListVal<XALBaseUnknown_var>;
extern template class XALListVal<XALString>;
extern template class XALListVal<XALUnicodeString>;

using XALListValXALBaseUnknown_var = XALListVal<XALBaseUnknown_var>;
using XALListValXALString = XALListVal<XALString>;
using XALListValXALUnicodeString = XALListVal<XALUnicodeString>;

/// A 1-based collection of ints with its element count.
class XAL_HOST_API XALRawCollint {
 public:
  XALRawCollint();
  ~XALRawCollint();
  XALRawCollint(const XALRawCollint&);
  XALRawCollint& operator=(const XALRawCollint&);

  int Size() const;
  int& operator[](int position);
  int operator[](int position) const;
  int Append(int value);
  void RemoveAll();

 private:
  std::vector<int> _items;
};

/// A 1-based collection of untyped pointers; it owns nothing.
class XAL_HOST_API XALRawCollPV {
 public:
  XALRawCollPV();
  ~XALRawCollPV();
  XALRawCollPV(const XALRawCollPV&);
  XALRawCollPV& operator=(const XALRawCollPV&);

  int Size() const;
  void* operator[](int position) const;
  /// Appends; gives the new size.
  int Append(void* element);
  void RemoveAll();

 private:
  std::vector<void*> _items;
};
