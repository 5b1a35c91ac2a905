// Tie adapters: small objects that implement one interface and forward each
// of its methods to the implementation object, through the host boundary.
// Each interface's forwarding is written once as a template; the named
// adapter classes only add their meta-object.
#pragma once

#include <new>

#include "compass/XALILUMBubbleCompass.h"
#include "compass/XALLUMBubbleCompass.h"
#include "filter/XALLUMBubbleCompassFilterBubble.h"
#include "host/XALObjectModel.h"
#include "registration/HostBoundary.h"

namespace lumo {

/// The creation function handed to the tie services where none applies.
inline IUnknown* NoCreation(XALBaseUnknown*, XALBaseUnknown*) { return nullptr; }

/// The two meta-objects a tie construction names: the implementation's and
/// the adapter's. Null (false) when `implementation` is not an `Impl` or
/// either could not be made.
struct TieMetaObjects {
  const XALMetaClass* implementation = nullptr;
  const XALMetaClass* tie = nullptr;

  template <class Impl, class Self>
  static TieMetaObjects Of(XALBaseUnknown* object) {
    if (!dynamic_cast<Impl*>(object)) return {};
    return {Impl::MetaObject(), Self::MetaObject()};
  }
  explicit operator bool() const { return implementation && tie; }
};

/// Adapter of an IUnknown-based interface: a plain object of four fields
/// (interface table, implementation, count, link), allocated with the global
/// operator new. `Self` is the named adapter class (static `MetaObject()` and
/// `Slot()`), `Impl` the implementation class it forwards to.
template <class Interface, class Impl, class Self>
class UnknownTie : public Interface {
 public:
  /// The adapter for `implementation` with count 1, or null when allocation
  /// fails or `implementation` is not an `Impl`. The tie construction adds one
  /// reference on the implementation; `second` is passed on unchanged.
  static IUnknown* Create(XALBaseUnknown* implementation, XALBaseUnknown* second) noexcept {
    return HostCall<IUnknown*>(nullptr, [&]() -> IUnknown* {
      const TieMetaObjects metas = TieMetaObjects::Of<Impl, Self>(implementation);
      if (!metas) return nullptr;
      Self* adapter = new (std::nothrow) Self();
      if (!adapter) return nullptr;
      vek::internal::Tie_Construct(static_cast<IUnknown*>(adapter), metas.tie,
                                   &adapter->_implementation, 0, implementation,
                                   metas.implementation->GetClassId(),
                                   metas.implementation->GetClassKind(), &Self::Slot(),
                                   &NoCreation, second, &adapter->_link);
      return static_cast<IUnknown*>(adapter);
    });
  }

  HRESULT QueryInterface(const IID& iid, void** out) noexcept override {
    return HostCall(E_FAIL, [&] {
      return vek::internal::Tie_Query(this, Self::MetaObject(), _implementation, _link, iid, out);
    });
  }
  // Counting allocates nothing and cannot fail.
  ULONG AddRef() noexcept override {
    return vek::internal::Tie_AddRef(this, Self::MetaObject(), &_count);
  }
  ULONG Release() noexcept override {
    if (vek::internal::Tie_Release(this, Self::MetaObject(), &_count)) {
      delete this;
      return 0;
    }
    return _count;
  }

  /// Releases the implementation and the link.
  virtual ~UnknownTie() { vek::internal::Tie_Destruct(this, &_implementation, &_link); }
  virtual const XALMetaClass* GetMetaObject() const noexcept { return Self::MetaObject(); }

  /// Current count (for diagnostics and tests).
  ULONG GetRefCount() const { return _count; }
  /// The implementation the tie construction recorded; no reference added.
  XALBaseUnknown* GetImplementation() const { return _implementation; }

 protected:
  UnknownTie() = default;
  UnknownTie(const UnknownTie&) = delete;
  UnknownTie& operator=(const UnknownTie&) = delete;

  Impl* Implementation() const { return static_cast<Impl*>(_implementation); }

 private:
  XALBaseUnknown* _implementation = nullptr;
  ULONG _count = 1;
  void* _link = nullptr;
};

/// Adapter of a XALBaseUnknown-based interface: a component itself, allocated
/// with XALBaseUnknown::operator new, whose count is the component's own.
template <class Interface, class Impl, class Self>
class ComponentTie : public Interface {
 public:
  /// The adapter for `implementation` with its creation reference, or null
  /// when allocation fails or `implementation` is not an `Impl`. The tie
  /// construction adds one reference on the implementation.
  static IUnknown* Create(XALBaseUnknown* implementation, XALBaseUnknown* second) noexcept {
    return HostCall<IUnknown*>(nullptr, [&]() -> IUnknown* {
      const TieMetaObjects metas = TieMetaObjects::Of<Impl, Self>(implementation);
      if (!metas) return nullptr;
      // In a handle until the tie construction is through: an adapter whose
      // construction fails is released with whatever it took.
      auto adapter = XALBaseUnknown_var::Adopt(new Self());
      if (!adapter) return nullptr;
      vek::internal::Tie_Construct(adapter.get(), metas.tie, implementation,
                                   metas.implementation->GetClassId(),
                                   metas.implementation->GetClassKind(), &Self::Slot(),
                                   &NoCreation, second);
      return static_cast<IUnknown*>(adapter.Detach());
    });
  }

  using XALBaseUnknown::QueryInterface;
  HRESULT QueryInterface(const IID& iid, void** out) noexcept override {
    return HostCall(E_FAIL,
                    [&] { return vek::internal::Tie_Query(this, Self::MetaObject(), iid, out); });
  }
  // Counting allocates nothing and cannot fail.
  ULONG AddRef() noexcept override { return vek::internal::Tie_AddRef(this, ClassKind()); }
  ULONG Release() noexcept override {
    if (vek::internal::Tie_Release(this, ClassKind())) {
      delete this;
      return 0;
    }
    return this->GetRefCount();
  }
  /// Releases the implementation.
  ~ComponentTie() override { vek::internal::Tie_Destruct(this); }
  const XALMetaClass* GetMetaObject() const noexcept override { return Self::MetaObject(); }

 protected:
  ComponentTie() = default;

  Impl* Implementation() const { return static_cast<Impl*>(this->GetImpl()); }

 private:
  static int ClassKind() { return Self::MetaObject()->GetClassKind(); }
};

/// Forwards XALILUMBubbleCompass to the bubble compass's operations.
template <class Impl, class Self>
class TieXALILUMBubbleCompass : public UnknownTie<XALILUMBubbleCompass, Impl, Self> {
 public:
  HRESULT InitCompass(XALVizViewer* viewer, XALCSO* currentSet) noexcept override {
    return HostCall(E_FAIL,
                    [&] { return this->Implementation()->InitCompass(viewer, currentSet); });
  }
  HRESULT SetMode(const int& mode) noexcept override {
    return HostCall(E_FAIL, [&] { return this->Implementation()->SetMode(mode); });
  }
  HRESULT Refresh() noexcept override {
    return HostCall(E_FAIL, [&] { return this->Implementation()->Refresh(); });
  }
  HRESULT SetAnchor(const XALRepPath& path, const XALMathPointf& point) noexcept override {
    return HostCall(E_FAIL, [&] { return this->Implementation()->SetAnchor(path, point); });
  }
  HRESULT SetPosition(const int& position) noexcept override {
    return HostCall(E_FAIL, [&] { return this->Implementation()->SetPosition(position); });
  }
};

/// Forwards XALIPLMCompassFilter to the implementation's four-list GetLegend.
template <class Impl, class Self>
class TieXALIPLMCompassFilter : public ComponentTie<XALIPLMCompassFilter, Impl, Self> {
 public:
  HRESULT GetLegend(const XALPLMCompassMode& mode, const XALBaseUnknown_var& scope,
                    XALListValXALBaseUnknown_var& handles,
                    XALListValXALString& names) noexcept override {
    return HostCall(E_FAIL,
                    [&] { return this->Implementation()->GetLegend(mode, scope, handles, names); });
  }
};

/// Forwards XALIPLMCompassFetcher's nine operations.
template <class Impl, class Self>
class TieXALIPLMCompassFetcher : public ComponentTie<XALIPLMCompassFetcher, Impl, Self> {
 public:
  void FetcherOperation1() noexcept override {
    HostCall([this] { this->Implementation()->FetcherOperation1(); });
  }
  void FetcherOperation2() noexcept override {
    HostCall([this] { this->Implementation()->FetcherOperation2(); });
  }
  void FetcherOperation3() noexcept override {
    HostCall([this] { this->Implementation()->FetcherOperation3(); });
  }
  void FetcherOperation4() noexcept override {
    HostCall([this] { this->Implementation()->FetcherOperation4(); });
  }
  void FetcherOperation5(int value) noexcept override {
    HostCall([&] { this->Implementation()->FetcherOperation5(value); });
  }
  int FetcherOperation6() noexcept override {
    return HostCall(0, [this] { return this->Implementation()->FetcherOperation6(); });
  }
  int FetcherOperation7() noexcept override {
    return HostCall(0, [this] { return this->Implementation()->FetcherOperation7(); });
  }
  int FetcherOperation8() noexcept override {
    return HostCall(0, [this] { return this->Implementation()->FetcherOperation8(); });
  }
  void FetcherOperation9() noexcept override {
    HostCall([this] { this->Implementation()->FetcherOperation9(); });
  }
};

}  // namespace lumo

/// The adapter that gives the bubble compass as XALILUMBubbleCompass.
class TIEXALILUMBubbleCompassXALLUMBubbleCompass final
    : public lumo::TieXALILUMBubbleCompass<XALLUMBubbleCompass,
                                           TIEXALILUMBubbleCompassXALLUMBubbleCompass> {
 public:
  /// The tie meta-object of "XALILUMBubbleCompass", made on first use.
  XAL_PLUGIN_EXPORT static const XALMetaClass* MetaObject() noexcept;
  static vek::internal::XALTieSlot& Slot();
};

/// The adapter that gives the filter bubble as XALIPLMCompassFilter.
class TIEXALIPLMCompassFilterXALLUMBubbleCompassFilterBubble final
    : public lumo::TieXALIPLMCompassFilter<
          XALLUMBubbleCompassFilterBubble,
          TIEXALIPLMCompassFilterXALLUMBubbleCompassFilterBubble> {
 public:
  /// The tie meta-object of "XALIPLMCompassFilter", made on first use.
  XAL_PLUGIN_EXPORT static const XALMetaClass* MetaObject() noexcept;
  static vek::internal::XALTieSlot& Slot();
};

/// The adapter that gives the filter bubble as XALIPLMCompassFetcher.
class TIEXALIPLMCompassFetcherXALLUMBubbleCompassFilterBubble final
    : public lumo::TieXALIPLMCompassFetcher<
          XALLUMBubbleCompassFilterBubble,
          TIEXALIPLMCompassFetcherXALLUMBubbleCompassFilterBubble> {
 public:
  /// The tie meta-object of "XALIPLMCompassFetcher", made on first use.
  XAL_PLUGIN_EXPORT static const XALMetaClass* MetaObject() noexcept;
  static vek::internal::XALTieSlot& Slot();
};
