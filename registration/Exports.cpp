// The exported creation functions: thin wrappers around the tie adapters and
// the host's hand-out by derivation.
#include "registration/Exports.h"

#include "compass/XALLUMBubbleCompass.h"
#include "filter/XALLUMBubbleCompassFilterBubble.h"
#include "legend/XALLUMBubbleCompassLegendBubble.h"
#include "registration/HostBoundary.h"
#include "registration/TieAdapters.h"

namespace {

/// `implementation` itself as `Interface`, which `Component` derives from;
/// the host refuses an object whose class does not derive from it.
template <class Component, class Interface>
IUnknown* HandOutByDerivation(XALBaseUnknown* implementation, XALBaseUnknown* second) noexcept {
  return ToCreateBOA(implementation, second, Component::MetaObject(), Interface::InterfaceId(),
                     &lumo::NoCreation);
}

}  // namespace

IUnknown* CreateTIEXALILUMBubbleCompassXALLUMBubbleCompass(XALBaseUnknown* implementation,
                                                           XALBaseUnknown* second) noexcept {
  return TIEXALILUMBubbleCompassXALLUMBubbleCompass::Create(implementation, second);
}

IUnknown* CreateTIEXALIPLMCompassFilterXALLUMBubbleCompassFilterBubble(
    XALBaseUnknown* implementation, XALBaseUnknown* second) noexcept {
  return TIEXALIPLMCompassFilterXALLUMBubbleCompassFilterBubble::Create(implementation, second);
}

IUnknown* CreateTIEXALIPLMCompassFetcherXALLUMBubbleCompassFilterBubble(
    XALBaseUnknown* implementation, XALBaseUnknown* second) noexcept {
  return TIEXALIPLMCompassFetcherXALLUMBubbleCompassFilterBubble::Create(implementation, second);
}

IUnknown* CreateBOAXALIPLMCompassFilter2XALLUMBubbleCompassFilterBubble(
    XALBaseUnknown* implementation, XALBaseUnknown* second) noexcept {
  return HandOutByDerivation<XALLUMBubbleCompassFilterBubble, XALIPLMCompassFilter2>(
      implementation, second);
}

IUnknown* CreateBOAXALIPLMCompassAttributeXALLUMBubbleCompassLegendBubble(
    XALBaseUnknown* implementation, XALBaseUnknown* second) noexcept {
  return HandOutByDerivation<XALLUMBubbleCompassLegendBubble, XALIPLMCompassAttribute>(
      implementation, second);
}

// Nothing in it can fail.
int QUILLON_TORQ_INTERNAL_LUMOrvexCompass() noexcept { return 1; }

XALBaseUnknown* CreateBubbleCompass() noexcept {
  return lumo::HostCall<XALBaseUnknown*>(nullptr, [] { return new XALLUMBubbleCompass(); });
}
