// Tie adapters: small objects that implement one interface and forward each
// of its methods to the implementation object. Each interface's forwarding is
// written once as a template; the named adapter classes only add their
// meta-object.
#pragma once

#include <new>

#include "compass/XALILUMBubbleCompass.h"
#include "compass/XALLUMBubbleCompass.h"
#include "filter/XALLUMBubbleCompassFilterBubble.h"
#include "host/XALObjectModel.h"

namespace lumo {

/// The creation function handed to the tie services where none applies.
inline IUnknown* NoCreation(XALBaseUnknown*, XALBaseUnknown*) { return nullptr; }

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
  static IUnknown* Create(XALBaseUnknown* implementation, XALBaseUnknown* second) {
    if (!dynamic_cast<Impl*>(implementation)) return nullptr;
    Self* adapter = new (std::nothrow) Self();
    if (!adapter) return nullptr;
    const XALMetaClass* implementationMeta = Impl::MetaObject();
    vek::internal::Tie_Construct(static_cast<IUnknown*>(adapter), Self::MetaObject(),
                                 &adapter->_implementation, 0, implementation,
                                 implementationMeta->GetClassId(),
                                 implementationMeta->GetClassKind(), &Self::Slot(), &NoCreation,
                                 second, &adapter->_link);
    return static_cast<IUnknown*>(adapter);
  }

  HRESULT QueryInterface(const IID& iid, void** out) override {
    return vek::internal::Tie_Query(this, Self::MetaObject(), _implementation, _link, iid, out);
  }
  ULONG AddRef() override { return vek::internal::Tie_AddRef(this, Self::MetaObject(), &_count); }
  ULONG Release() override {
    if (vek::internal::Tie_Release(this, Self::MetaObject(), &_count)) {
      delete this;
      return 0;
    }
    return _count;
  }

  /// Releases the implementation and the link.
  virtual ~UnknownTie() { vek::internal::Tie_Destruct(this, &_implementation, &_link); }
  virtual const XALMetaClass* GetMetaObject() const { return Self::MetaObject(); }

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
  static IUnknown* Create(XALBaseUnknown* implementation, XALBaseUnknown* second) {
    if (!dynamic_cast<Impl*>(implementation)) return nullptr;
    Self* adapter = new Self();
    if (!adapter) return nullptr;
    const XALMetaClass* implementationMeta = Impl::MetaObject();
    vek::internal::Tie_Construct(static_cast<XALBaseUnknown*>(adapter), Self::MetaObject(),
                                 implementation, implementationMeta->GetClassId(),
                                 implementationMeta->GetClassKind(), &Self::Slot(), &NoCreation,
                                 second);
    return static_cast<XALBaseUnknown*>(adapter);
  }

  using XALBaseUnknown::QueryInterface;
  HRESULT QueryInterface(const IID& iid, void** out) override {
    return vek::internal::Tie_Query(this, Self::MetaObject(), iid, out);
  }
  ULONG AddRef() override { return vek::internal::Tie_AddRef(this, ClassKind()); }
  ULONG Release() override {
    if (vek::internal::Tie_Release(this, ClassKind())) {
      delete this;
      return 0;
    }
    return this->GetRefCount();
  }
  /// Releases the implementation.
  ~ComponentTie() override { vek::internal::Tie_Destruct(this); }
  const XALMetaClass* GetMetaObject() const override { return Self::MetaObject(); }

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
  HRESULT InitCompass(XALVizViewer* viewer, XALCSO* currentSet) override {
    return this->Implementation()->InitCompass(viewer, currentSet);
  }
  HRESULT SetMode(const int& mode) override { return this->Implementation()->SetMode(mode); }
  HRESULT Refresh() override { return this->Implementation()->Refresh(); }
  HRESULT SetAnchor(const XALRepPath& path, const XALMathPointf& point) override {
    return this->Implementation()->SetAnchor(path, point);
  }
  HRESULT SetPosition(const int& position) override {
    return this->Implementation()->SetPosition(position);
  }
};

/// Forwards XALIPLMCompassFilter to the implementation's four-list GetLegend.
template <class Impl, class Self>
class TieXALIPLMCompassFilter : public ComponentTie<XALIPLMCompassFilter, Impl, Self> {
 public:
  HRESULT GetLegend(const XALPLMCompassMode& mode, const XALBaseUnknown_var& scope,
                    XALListValXALBaseUnknown_var& handles, XALListValXALString& names) override {
    return this->Implementation()->GetLegend(mode, scope, handles, names);
  }
};

/// Forwards XALIPLMCompassFetcher's nine operations.
template <class Impl, class Self>
class TieXALIPLMCompassFetcher : public ComponentTie<XALIPLMCompassFetcher, Impl, Self> {
 public:
  void FetcherOperation1() override { this->Implementation()->FetcherOperation1(); }
  void FetcherOperation2() override { this->Implementation()->FetcherOperation2(); }
  void FetcherOperation3() override { this->Implementation()->FetcherOperation3(); }
  void FetcherOperation4() override { this->Implementation()->FetcherOperation4(); }
  void FetcherOperation5(int value) override { this->Implementation()->FetcherOperation5(value); }
  int FetcherOperation6() override { return this->Implementation()->FetcherOperation6(); }
  int FetcherOperation7() override { return this->Implementation()->FetcherOperation7(); }
  int FetcherOperation8() override { return this->Implementation()->FetcherOperation8(); }
  void FetcherOperation9() override { this->Implementation()->FetcherOperation9(); }
};

}  // namespace lumo

/// The adapter that gives the bubble compass as XALILUMBubbleCompass.
class TIEXALILUMBubbleCompassXALLUMBubbleCompass final
    : public lumo::TieXALILUMBubbleCompass<XALLUMBubbleCompass,
                                           TIEXALILUMBubbleCompassXALLUMBubbleCompass> {
 public:
  /// The tie meta-object of "XALILUMBubbleCompass", made on first use.
  XAL_PLUGIN_EXPORT static const XALMetaClass* MetaObject();
  static vek::internal::XALTieSlot& Slot();
};

/// The adapter that gives the filter bubble as XALIPLMCompassFilter.
class TIEXALIPLMCompassFilterXALLUMBubbleCompassFilterBubble final
    : public lumo::TieXALIPLMCompassFilter<
          XALLUMBubbleCompassFilterBubble,
          TIEXALIPLMCompassFilterXALLUMBubbleCompassFilterBubble> {
 public:
  /// The tie meta-object of "XALIPLMCompassFilter", made on first use.
  XAL_PLUGIN_EXPORT static const XALMetaClass* MetaObject();
  static vek::internal::XALTieSlot& Slot();
};

/// The adapter that gives the filter bubble as XALIPLMCompassFetcher.
class TIEXALIPLMCompassFetcherXALLUMBubbleCompassFilterBubble final
    : public lumo::TieXALIPLMCompassFetcher<
          XALLUMBubbleCompassFilterBubble,
          TIEXALIPLMCompassFetcherXALLUMBubbleCompassFilterBubble> {
 public:
  /// The tie meta-object of "XALIPLMCompassFetcher", made on first use.
  XAL_PLUGIN_EXPORT static const XALMetaClass* MetaObject();
  static vek::internal::XALTieSlot& Slot();
};
