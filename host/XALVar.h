// The one handle type: holds one reference on a component or interface.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "XALBaseUnknown.h"

/// A handle that holds one reference.
///
/// - `XALVar(p)` adds a reference: the caller keeps its own.
/// - `XALVar::Adopt(p)` takes over a reference the caller already holds (the
///   reference handed out by `new`, QueryInterface or a creation function).
/// - `XALVar::Query(from)` asks `from` for T; the handle is null when it does
///   not answer.
/// - A handle converts implicitly to a handle of a base (adding a reference).
///   From a handle of a base it converts only explicitly, and only when the
///   object really is a T (checked with the class's run-time type); it is
///   null otherwise. For another interface of the object, use Query.
/// - Copying adds a reference, moving takes it over, destruction releases it.
/// - A reference-counted class has no public destructor, so that nothing but
///   its last Release deletes it; a handle of a class with a public destructor
///   does not compile.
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
  /// To a base: adds a reference.
  template <class U, std::enable_if_t<std::is_convertible_v<U*, T*>, int> = 0>
  XALVar(const XALVar<U>& other) noexcept : XALVar(static_cast<T*>(other.get())) {}
  /// From a base: adds a reference when the object is a T; null otherwise.
  template <class U,
            std::enable_if_t<!std::is_convertible_v<U*, T*> && std::is_base_of_v<U, T>, int> = 0>
  explicit XALVar(const XALVar<U>& other) noexcept : XALVar(dynamic_cast<T*>(other.get())) {}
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

  [[nodiscard]] static XALVar Adopt(T* p) noexcept {
    XALVar v;
    v._p = p;
    return v;
  }
  template <class From>
  [[nodiscard]] static XALVar Query(From* from) noexcept {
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

  /// Gives up the reference without releasing it: the caller now holds it.
  [[nodiscard]] T* Detach() noexcept { return std::exchange(_p, nullptr); }
  /// Releases the reference, if any.
  void Reset() noexcept {
    static_assert(!std::is_destructible_v<T>,
                  "a reference-counted class must not have a public destructor");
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

/// A new component made with `args`, its creation reference in the handle
/// (the count starts at one); null when the allocation fails, and then no
/// constructor ran.
template <class T, class... Args>
[[nodiscard]] XALVar<T> Make(Args&&... args) {
  return XALVar<T>::Adopt(new T(std::forward<Args>(args)...));
}
