// The functions this library exports to the host, and its class-name
// creation function.
#pragma once

#include "host/XALObjectModel.h"

extern "C" {

// Creation functions registered in the host's dictionary. Each gives the
// interface of `implementation` with one reference, or null (also when memory
// runs out: nothing thrown inside leaves them); `second` is
// passed on unchanged. The three adapter creation functions give null when
// allocation fails or `implementation` is not of the class named; the two
// that hand out the implementation itself give what the host's ToCreateBOA
// gives.
XAL_PLUGIN_EXPORT IUnknown* CreateTIEXALILUMBubbleCompassXALLUMBubbleCompass(
    XALBaseUnknown* implementation, XALBaseUnknown* second) noexcept;
XAL_PLUGIN_EXPORT IUnknown* CreateTIEXALIPLMCompassFilterXALLUMBubbleCompassFilterBubble(
    XALBaseUnknown* implementation, XALBaseUnknown* second) noexcept;
XAL_PLUGIN_EXPORT IUnknown* CreateTIEXALIPLMCompassFetcherXALLUMBubbleCompassFilterBubble(
    XALBaseUnknown* implementation, XALBaseUnknown* second) noexcept;
/// The filter bubble itself as XALIPLMCompassFilter2.
XAL_PLUGIN_EXPORT IUnknown* CreateBOAXALIPLMCompassFilter2XALLUMBubbleCompassFilterBubble(
    XALBaseUnknown* implementation, XALBaseUnknown* second) noexcept;
/// The legend entry itself as XALIPLMCompassAttribute.
XAL_PLUGIN_EXPORT IUnknown* CreateBOAXALIPLMCompassAttributeXALLUMBubbleCompassLegendBubble(
    XALBaseUnknown* implementation, XALBaseUnknown* second) noexcept;

/// Gives 1.
XAL_PLUGIN_EXPORT int QUILLON_TORQ_INTERNAL_LUMOrvexCompass() noexcept;

}  // extern "C"

/// A new bubble compass (no view) with its creation reference, or null when
/// allocation fails. Registered for the class name "XALLUMBubbleCompass".
XALBaseUnknown* CreateBubbleCompass() noexcept;
