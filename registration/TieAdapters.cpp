// Meta-objects and slots of the three tie adapter classes.
#include "registration/TieAdapters.h"

#include "registration/HostBoundary.h"
#include "registration/MetaObjectSlot.h"

namespace {

lumo::MetaObjectSlot g_compassTieMeta;
lumo::MetaObjectSlot g_filterTieMeta;
lumo::MetaObjectSlot g_fetcherTieMeta;

// Owned by the host's tie construction; this library only passes them on.
vek::internal::XALTieSlot g_compassTieSlot;
vek::internal::XALTieSlot g_filterTieSlot;
vek::internal::XALTieSlot g_fetcherTieSlot;

/// Makes (on first use) a tie meta-object. The implementation's meta-object
/// is asked for first, under the same guard.
template <class Implementation>
const XALMetaClass* RetrieveTieMeta(lumo::MetaObjectSlot& slot, const IID& iid,
                                    const char* interfaceName,
                                    const XALMetaClass* (*interfaceMeta)()) {
  // Exported: the host may ask for it directly. A meta-object that cannot
  // be made is null, and made on a later request.
  return lumo::HostCall<const XALMetaClass*>(nullptr, [&] {
    return slot.Get([&]() -> const XALMetaClass* {
      const XALMetaClass* implementationMeta = Implementation::MetaObject();
      if (!implementationMeta) return nullptr;
      return vek::internal::Tie_InitMetaObject(iid, interfaceName,
                                               interfaceMeta ? interfaceMeta() : nullptr,
                                               implementationMeta, XALTypeOfClassTie);
    });
  });
}

}  // namespace

const XALMetaClass* TIEXALILUMBubbleCompassXALLUMBubbleCompass::MetaObject() noexcept {
  // The interface is this library's own and has no meta-object.
  return RetrieveTieMeta<XALLUMBubbleCompass>(g_compassTieMeta, IID_XALILUMBubbleCompass,
                                              "XALILUMBubbleCompass", nullptr);
}
vek::internal::XALTieSlot& TIEXALILUMBubbleCompassXALLUMBubbleCompass::Slot() {
  return g_compassTieSlot;
}

const XALMetaClass* TIEXALIPLMCompassFilterXALLUMBubbleCompassFilterBubble::MetaObject() noexcept {
  return RetrieveTieMeta<XALLUMBubbleCompassFilterBubble>(
      g_filterTieMeta, XALIPLMCompassFilter::InterfaceId(), "XALIPLMCompassFilter",
      &XALIPLMCompassFilter::MetaObject);
}
vek::internal::XALTieSlot& TIEXALIPLMCompassFilterXALLUMBubbleCompassFilterBubble::Slot() {
  return g_filterTieSlot;
}

const XALMetaClass* TIEXALIPLMCompassFetcherXALLUMBubbleCompassFilterBubble::MetaObject() noexcept {
  return RetrieveTieMeta<XALLUMBubbleCompassFilterBubble>(
      g_fetcherTieMeta, XALIPLMCompassFetcher::InterfaceId(), "XALIPLMCompassFetcher",
      &XALIPLMCompassFetcher::MetaObject);
}
vek::internal::XALTieSlot& TIEXALIPLMCompassFetcherXALLUMBubbleCompassFilterBubble::Slot() {
  return g_fetcherTieSlot;
}

// The IUnknown-based adapter is a plain object of four fields: interface
// table, implementation, count and link.
static_assert(sizeof(TIEXALILUMBubbleCompassXALLUMBubbleCompass) == 4 * sizeof(void*));
