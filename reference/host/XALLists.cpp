// 1-based lists and raw collections of the host.

// The handle template carries no visibility of its own, and an instantiation
// is no more visible than its arguments: the list of handles would be hidden
// inside the host library. Everything declared in this file is exported.
#pragma GCC visibility push(default)
#include "host/XALLists.h"
#pragma GCC visibility pop

#include <algorithm>
#include <cstdlib>
#include <string>

#include "reference/host/XALHostControl.h"

namespace {

/// A position outside the list is a programming error: say so and stop
/// rather than read or write past the elements.
[[noreturn]] void OutOfRange(const char* what, int position, std::size_t size) {
  xalhost::ReportError(std::string(what) + ": position " + std::to_string(position) +
                       " outside 1.." + std::to_string(size));
  std::abort();
}

inline std::size_t Checked(const char* what, int position, std::size_t size) {
  if (position < 1 || static_cast<std::size_t>(position) > size) OutOfRange(what, position, size);
  return static_cast<std::size_t>(position) - 1;
}

}  // namespace

template <class T>
XALListVal<T>::XALListVal() = default;
template <class T>
XALListVal<T>::XALListVal(const XALListVal&) = default;
template <class T>
XALListVal<T>::XALListVal(XALListVal&&) noexcept = default;
template <class T>
XALListVal<T>& XALListVal<T>::operator=(const XALListVal&) = default;
template <class T>
XALListVal<T>& XALListVal<T>::operator=(XALListVal&&) noexcept = default;
template <class T>
XALListVal<T>::~XALListVal() = default;

template <class T>
int XALListVal<T>::Size() const {
  return static_cast<int>(_items.size());
}

template <class T>
void XALListVal<T>::Size(int newSize) {
  // A negative size empties the list.
  _items.resize(newSize > 0 ? static_cast<std::size_t>(newSize) : 0);
}

template <class T>
T& XALListVal<T>::operator[](int position) {
  return _items[Checked("XALListVal", position, _items.size())];
}

template <class T>
const T& XALListVal<T>::operator[](int position) const {
  return _items[Checked("XALListVal", position, _items.size())];
}

template <class T>
int XALListVal<T>::Append(const T& element) {
  _items.push_back(element);
  return Size();
}

template <class T>
int XALListVal<T>::Append(T&& element) {
  _items.push_back(std::move(element));
  return Size();
}

template <class T>
int XALListVal<T>::Append(const XALListVal& other) {
  if (&other == this) {
    // Appending a list to itself doubles it; copy first so that growth does
    // not invalidate the source.
    const std::vector<T> copy(_items);
    _items.insert(_items.end(), copy.begin(), copy.end());
  } else {
    _items.insert(_items.end(), other._items.begin(), other._items.end());
  }
  return Size();
}

template <class T>
void XALListVal<T>::RemoveAll(int) {
  _items.clear();
}

template <class T>
int XALListVal<T>::Locate(const T& element, int from) const {
  const std::size_t size = _items.size();
  for (std::size_t i = from > 1 ? static_cast<std::size_t>(from) - 1 : 0; i < size; ++i) {
    if (_items[i] == element) return static_cast<int>(i) + 1;
  }
  return 0;
}

template <class T>
void XALListVal<T>::QuickSort(Comparator compare) {
  if (compare == nullptr || _items.size() < 2) return;
  // A merge sort: stable, and O(n log n) whatever the order of the input.
  std::stable_sort(_items.begin(), _items.end(), [compare](const T& a, const T& b) {
    return compare(const_cast<T*>(&a), const_cast<T*>(&b)) < 0;
  });
}

// Not among the operations of the host's contract: a host built with only
// those (XAL_CONTRACT_ONLY) has no Reserve, and the instantiations below then
// leave it out.
#ifndef XAL_CONTRACT_ONLY
template <class T>
void XALListVal<T>::Reserve(int capacity) {
  if (capacity > 0) _items.reserve(static_cast<std::size_t>(capacity));
}
#endif

template <class T>
const T* XALListVal<T>::Data() const {
  return _items.data();
}

template class XALListVal<XALBaseUnknown_var>;
template class XALListVal<XALString>;
template class XALListVal<XALUnicodeString>;

XALRawCollint::XALRawCollint() = default;
XALRawCollint::~XALRawCollint() = default;
XALRawCollint::XALRawCollint(const XALRawCollint&) = default;
XALRawCollint& XALRawCollint::operator=(const XALRawCollint&) = default;

int XALRawCollint::Size() const { return static_cast<int>(_items.size()); }
int& XALRawCollint::operator[](int position) {
  return _items[Checked("XALRawCollint", position, _items.size())];
}
int XALRawCollint::operator[](int position) const {
  return _items[Checked("XALRawCollint", position, _items.size())];
}
int XALRawCollint::Append(int value) {
  _items.push_back(value);
  return Size();
}
void XALRawCollint::RemoveAll() { _items.clear(); }

XALRawCollPV::XALRawCollPV() = default;
XALRawCollPV::~XALRawCollPV() = default;
XALRawCollPV::XALRawCollPV(const XALRawCollPV&) = default;
XALRawCollPV& XALRawCollPV::operator=(const XALRawCollPV&) = default;

int XALRawCollPV::Size() const { return static_cast<int>(_items.size()); }
void* XALRawCollPV::operator[](int position) const {
  return _items[Checked("XALRawCollPV", position, _items.size())];
}
int XALRawCollPV::Append(void* element) {
  _items.push_back(element);
  return Size();
}
void XALRawCollPV::RemoveAll() { _items.clear(); }
