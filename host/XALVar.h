// The one handle type: holds one reference on a component or interface.
#pragma once

#include <cstddef>
#include <utility>

#include "XALBaseUnknown.h"

/// A handle that holds one reference.
///
/// - `XALVar(p)` adds a reference: the caller keeps its own.
/// - `XALVar::Adopt(p)` takes over a reference the caller already holds (the
///   reference handed out by `new`, QueryInterface or a creation function).
/// - `XALVar::Query(from)` asks `from` for T; the handle is null when it does
///   not answer.
/// - Copying adds a reference, moving takes it over, destruction releases it.
template <class T>
class XALVar {
 public:
  XALVar() noexcept = default;
  XALVar(std::nullptr_t) noexcept {}
  explicit XALVar(T* p) noexcept : _p(p) {
    if (_p) _p->AddRef();
  }
  XALVar(const XALVar& other) noexcept : XALVar(other._p) {}
  XALVar(XALVar&& other) noexcept : _p(std::exchange(other._p, nullptr)) {}
  template <class U>
  XALVar(const XALVar<U>& other) noexcept : XALVar(static_cast<T*>(other.get())) {}
  ~XALVar() { Reset(); }

  XALVar& operator=(const XALVar& other) noexcept {
    XALVar copy(other);
    Swap(copy);
    return *this;
  }
  XALVar& operator=(XALVar&& other) noexcept {
    XALVar moved(std::move(other));
    Swap(moved);
    return *this;
  }
  XALVar& operator=(std::nullptr_t) noexcept {
    Reset();
    return *this;
  }

  static XALVar Adopt(T* p) noexcept {
    XALVar v;
    v._p = p;
    return v;
  }
  template <class From>
  static XALVar Query(From* from) noexcept {
    XALVar v;
    if (from) {
      void* out = nullptr;
      if (from->QueryInterface(T::InterfaceId(), &out) >= 0) v._p = static_cast<T*>(out);
    }
    return v;
  }

  T* get() const noexcept { return _p; }
  T* operator->() const noexcept { return _p; }
  T& operator*() const noexcept { return *_p; }
  explicit operator bool() const noexcept { return _p != nullptr; }
  bool IsNull() const noexcept { return _p == nullptr; }

  /// Gives up the reference without releasing it.
  T* Detach() noexcept { return std::exchange(_p, nullptr); }
  /// Releases the reference, if any.
  void Reset() noexcept {
    if (T* p = std::exchange(_p, nullptr)) p->Release();
  }
  /// Releases the current reference and gives the slot to an out parameter
  /// that hands over a reference.
  T** Put() noexcept {
    Reset();
    return &_p;
  }
  void Swap(XALVar& other) noexcept { std::swap(_p, other._p); }

  friend bool operator==(const XALVar& a, const XALVar& b) { return a._p == b._p; }

 private:
  T* _p = nullptr;
};

using XALBaseUnknown_var = XALVar<XALBaseUnknown>;
