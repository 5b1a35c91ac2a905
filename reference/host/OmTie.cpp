// Tie services: the host's half of the adapters that give an implementation
// object as an interface it does not derive from.
#include <mutex>
#include <unordered_map>
#include <utility>

#include "host/XALObjectModel.h"

/// The tie services' access to a component's count and implementation field.
struct XALTieAccess {
  static ULONG& Count(XALBaseUnknown* component) { return component->_refCount; }
  static XALBaseUnknown*& Implementation(XALBaseUnknown* component) {
    return component->_tieImpl;
  }
};

namespace {

/// The adapter slot of each live XALBaseUnknown-based adapter (their tie
/// destruction is given nothing else to find it by).
struct ComponentTieSlots {
  std::mutex mutex;
  std::unordered_map<const XALBaseUnknown*, vek::internal::XALTieSlot*> slots;
};

ComponentTieSlots& Slots() {
  static ComponentTieSlots* slots = new ComponentTieSlots;
  return *slots;
}

/// Whether `iid` is the tie's interface (or one its meta-object derives from).
bool IsTieInterface(const XALMetaClass* tieMeta, const IID& iid) {
  for (const XALMetaClass* m = tieMeta; m; m = m->GetBase()) {
    const IID* implemented = m->GetInterfaceId();
    if (implemented && *implemented == iid) return true;
  }
  return false;
}

HRESULT AskImplementation(XALBaseUnknown* implementation, const IID& iid, void** out) {
  if (!implementation) return E_NOINTERFACE;
  return implementation->QueryInterface(iid, out);
}

}  // namespace

namespace vek::internal {

// ---------------------------------------------------------------------------
// Adapters of IUnknown-based interfaces. The link field holds the adapter
// class's slot, so the destruction can count the adapter out.

void Tie_Construct(IUnknown*, const XALMetaClass*, XALBaseUnknown** implementationField, int,
                   XALBaseUnknown* implementation, const CLSID&, int, XALTieSlot* slot,
                   XALCreationFunction, XALBaseUnknown*, void** linkField) {
  if (implementationField) {
    if (implementation) implementation->AddRef();
    if (XALBaseUnknown* previous = std::exchange(*implementationField, implementation))
      previous->Release();
  }
  if (linkField) {
    *linkField = slot;
    if (slot) ++slot->liveAdapters;
  }
}

HRESULT Tie_Query(IUnknown* adapter, const XALMetaClass* tieMeta, XALBaseUnknown* implementation,
                  void*, const IID& iid, void** out) {
  if (!out) return E_FAIL;
  *out = nullptr;
  // The adapter is no XALBaseUnknown: that request is the implementation's.
  if (iid == CLSID_XALBaseUnknown) return AskImplementation(implementation, iid, out);
  if (adapter && IsTieInterface(tieMeta, iid)) {
    adapter->AddRef();
    *out = adapter;
    return S_OK;
  }
  return AskImplementation(implementation, iid, out);
}

ULONG Tie_AddRef(IUnknown*, const XALMetaClass*, ULONG* count) { return count ? ++*count : 0; }

int Tie_Release(IUnknown*, const XALMetaClass*, ULONG* count) {
  if (!count || *count == 0) return 0;
  if (--*count != 0) return 0;
  // Kept at 1 while the adapter is destroyed: a reference taken and given
  // back by its destructor must not destroy it again.
  *count = 1;
  return 1;
}

void Tie_Destruct(IUnknown*, XALBaseUnknown** implementationField, void** linkField) {
  if (linkField) {
    if (auto* slot = static_cast<XALTieSlot*>(std::exchange(*linkField, nullptr)))
      --slot->liveAdapters;
  }
  if (implementationField) {
    if (XALBaseUnknown* implementation = std::exchange(*implementationField, nullptr))
      implementation->Release();
  }
}

// ---------------------------------------------------------------------------
// Adapters that are components themselves.

void Tie_Construct(XALBaseUnknown* adapter, const XALMetaClass*, XALBaseUnknown* implementation,
                   const CLSID&, int, XALTieSlot* slot, XALCreationFunction, XALBaseUnknown*) {
  // An adapter of nothing is not an adapter: it is neither recorded nor
  // counted.
  if (!adapter || !implementation) return;
  implementation->AddRef();
  if (XALBaseUnknown* previous =
          std::exchange(XALTieAccess::Implementation(adapter), implementation)) {
    previous->Release();
    return;  // already recorded and counted
  }
  if (slot) {
    ComponentTieSlots& slots = Slots();
    std::lock_guard lock(slots.mutex);
    slots.slots[adapter] = slot;
    ++slot->liveAdapters;
  }
}

HRESULT Tie_Query(XALBaseUnknown* adapter, const XALMetaClass* tieMeta, const IID& iid,
                  void** out) {
  if (!out) return E_FAIL;
  *out = nullptr;
  if (!adapter) return E_NOINTERFACE;
  if (iid == CLSID_XALBaseUnknown || IsTieInterface(tieMeta, iid)) {
    adapter->AddRef();
    *out = adapter;
    return S_OK;
  }
  return AskImplementation(XALTieAccess::Implementation(adapter), iid, out);
}

ULONG Tie_AddRef(XALBaseUnknown* adapter, int) {
  return adapter ? ++XALTieAccess::Count(adapter) : 0;
}

int Tie_Release(XALBaseUnknown* adapter, int) {
  if (!adapter) return 0;
  ULONG& count = XALTieAccess::Count(adapter);
  if (count == 0 || --count != 0) return 0;
  count = 1;  // see the IUnknown-based form
  return 1;
}

void Tie_Destruct(XALBaseUnknown* adapter) {
  if (!adapter) return;
  XALBaseUnknown* implementation = std::exchange(XALTieAccess::Implementation(adapter), nullptr);
  if (!implementation) return;
  {
    ComponentTieSlots& slots = Slots();
    std::lock_guard lock(slots.mutex);
    auto found = slots.slots.find(adapter);
    if (found != slots.slots.end()) {
      --found->second->liveAdapters;
      slots.slots.erase(found);
    }
  }
  implementation->Release();
}

}  // namespace vek::internal
