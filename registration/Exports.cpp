// The exported creation functions: thin wrappers around the tie adapters and
// the host's hand-out by derivation.
#include "registration/Exports.h"

#include "compass/XALLUMBubbleCompass.h"
#include "filter/XALLUMBubbleCompassFilterBubble.h"
#include "legend/XALLUMBubbleCompassLegendBubble.h"
#include "registration/TieAdapters.h"

namespace {

/// `implementation` itself as `Interface`, which `Component` derives from;
/// the host refuses an object whose class does not derive from it.
template <class Component, class Interface>
IUnknown* HandOutByDerivation(XALBaseUnknown* implementation, XALBaseUnknown* second) {
  return ToCreateBOA(implementation, second, Component::MetaObject(), Interface::InterfaceId(),
                     &lumo::NoCreation);
}

}  // namespace

IUnknown* CreateTIEXALILUMBubbleCompassXALLUMBubbleCompass(XALBaseUnknown* implementation,
                                                           XALBaseUnknown* second) {
  return TIEXALILUMBubbleCompassXALLUMBubbleCompass::Create(implementation, second);
}

IUnknown* CreateTIEXALIPLMCompassFilterXALLUMBubbleCompassFilterBubble(
    XALBaseUnknown* implementation, XALBaseUnknown* second) {
  return TIEXALIPLMCompassFilterXALLUMBubbleCompassFilterBubble::Create(implementation, second);
}

IUnknown* CreateTIEXALIPLMCompassFetcherXALLUMBubbleCompassFilterBubble(
    XALBaseUnknown* implementation, XALBaseUnknown* second) {
  return TIEXALIPLMCompassFetcherXALLUMBubbleCompassFilterBubble::Create(implementation, second);
}

IUnknown* CreateBOAXALIPLMCompassFilter2XALLUMBubbleCompassFilterBubble(
    XALBaseUnknown* implementation, XALBaseUnknown* second) {
  return HandOutByDerivation<XALLUMBubbleCompassFilterBubble, XALIPLMCompassFilter2>(
      implementation, second);
}

IUnknown* CreateBOAXALIPLMCompassAttributeXALLUMBubbleCompassLegendBubble(
    XALBaseUnknown* implementation, XALBaseUnknown* second) {
  return HandOutByDerivation<XALLUMBubbleCompassLegendBubble, XALIPLMCompassAttribute>(
      implementation, second);
}

int QUILLON_TORQ_INTERNAL_LUMOrvexCompass() { return 1; }

XALBaseUnknown* CreateBubbleCompass() { return new XALLUMBubbleCompass(); }
