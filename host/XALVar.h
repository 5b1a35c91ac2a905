/// @file
/// The one handle type: holds one reference on a component or interface.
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
  /// A null handle.
  XALVar() noexcept = default;
  /// A null handle, from `nullptr`.
  XALVar(std::nullptr_t) noexcept {}
  /// Holds `p` with a reference of its own: the caller keeps its reference.
  /// @param p the object, or null.
  explicit XALVar(T* p) noexcept : _p(p) {
    if (_p) _p->AddRef();
  }
  /// Holds what `other` holds, adding a reference.
  /// @param other the handle copied.
  XALVar(const XALVar& other) noexcept : XALVar(other._p) {}
  /// Takes over the reference of `other`, which becomes null.
  /// @param other the handle moved from.
  XALVar(XALVar&& other) noexcept : _p(std::exchange(other._p, nullptr)) {}
  /// To a base: adds a reference.
  /// @param other a handle of a class derived from T.
  template <class U, std::enable_if_t<std::is_convertible_v<U*, T*>, int> = 0>
  XALVar(const XALVar<U>& other) noexcept : XALVar(static_cast<T*>(other.get())) {}
  /// From a base: adds a reference when the object is a T; null otherwise.
  /// @param other a handle of a base of T.
  template <class U,
            std::enable_if_t<!std::is_convertible_v<U*, T*> && std::is_base_of_v<U, T>, int> = 0>
  explicit XALVar(const XALVar<U>& other) noexcept : XALVar(dynamic_cast<T*>(other.get())) {}
  /// Releases the reference held, if any.
  ~XALVar() { Reset(); }

  /// Holds what `other` holds (adding a reference) and releases its own.
  /// @param other the handle copied.
  /// @return this handle.
  XALVar& operator=(const XALVar& other) noexcept {
    XALVar copy(other);
    Swap(copy);
    return *this;
  }
  /// Takes over the reference of `other` and releases its own.
  /// @param other the handle moved from; it becomes null.
  /// @return this handle.
  XALVar& operator=(XALVar&& other) noexcept {
    XALVar moved(std::move(other));
    Swap(moved);
    return *this;
  }
  /// Releases the reference held and becomes null.
  /// @return this handle.
  XALVar& operator=(std::nullptr_t) noexcept {
    Reset();
    return *this;
  }

  /// Takes over a reference the caller holds (the one handed out by `new`,
  /// QueryInterface or a creation function), adding none.
  /// @param p the object, or null.
  /// @return the handle holding that reference.
  [[nodiscard]] static XALVar Adopt(T* p) noexcept {
    XALVar v;
    v._p = p;
    return v;
  }
  /// Asks `from` for the interface T (`T::InterfaceId()`).
  /// @param from any component or interface, or null.
  /// @return a handle of the interface with the reference QueryInterface
  ///         gave; null when `from` is null or does not answer for T.
  template <class From>
  [[nodiscard]] static XALVar Query(From* from) noexcept {
    XALVar v;
    if (from) {
      void* out = nullptr;
      if (from->QueryInterface(T::InterfaceId(), &out) >= 0) v._p = static_cast<T*>(out);
    }
    return v;
  }

  /// @return the object, or null; no reference is added.
  T* get() const noexcept { return _p; }
  /// @return the object, to call it; the handle must not be null.
  T* operator->() const noexcept { return _p; }
  /// @return the object; the handle must not be null.
  T& operator*() const noexcept { return *_p; }
  /// @return true when the handle holds an object.
  explicit operator bool() const noexcept { return _p != nullptr; }
  /// @return true when the handle holds nothing.
  bool IsNull() const noexcept { return _p == nullptr; }

  /// Gives up the reference without releasing it: the caller now holds it.
  /// @return the object, or null; the handle becomes null.
  [[nodiscard]] T* Detach() noexcept { return std::exchange(_p, nullptr); }
  /// Releases the reference, if any.
  void Reset() noexcept {
    static_assert(!std::is_destructible_v<T>,
                  "a reference-counted class must not have a public destructor");
    if (T* p = std::exchange(_p, nullptr)) p->Release();
  }
  /// Releases the current reference and gives the slot to an out parameter
  /// that hands over a reference.
  /// @return where the call writes the object; the handle then holds it.
  T** Put() noexcept {
    Reset();
    return &_p;
  }
  /// Exchanges the objects of the two handles; no count changes.
  /// @param other the other handle.
  void Swap(XALVar& other) noexcept { std::swap(_p, other._p); }

  /// @param a, b two handles.
  /// @return true when both hold the same object, or both are null.
  friend bool operator==(const XALVar& a, const XALVar& b) { return a._p == b._p; }

 private:
  T* _p = nullptr;
};

/// The handle of any component.
using XALBaseUnknown_var = XALVar<XALBaseUnknown>;

/// A new component made with `args`, its creation reference in the handle
/// (the count starts at one); null when the allocation fails, and then no
/// constructor ran.
/// @param args the arguments of T's constructor.
/// @return the handle, or null.
template <class T, class... Args>
[[nodiscard]] XALVar<T> Make(Args&&... args) {
  return XALVar<T>::Adopt(new T(std::forward<Args>(args)...));
}
