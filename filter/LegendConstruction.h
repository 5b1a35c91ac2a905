// Building the legend of a compass mode.
#pragma once

#include "host/XALPLMCompass.h"

class XALLUMBubbleCompassFilterBubble;

/// Appends the legend extension's entries for the mode; E_FAIL on every path.
HRESULT AddExtensionLegendEntries(XALLUMBubbleCompassFilterBubble* filter,
                                  const XALPLMCompassMode& mode,
                                  XALListValXALBaseUnknown_var& legend,
                                  const XALString& activeCustomKey,
                                  const XALString& extensionClassName);

/// The built-in legends; each gives S_OK whether or not it added entries.
HRESULT BuildNorthLegend(XALLUMBubbleCompassFilterBubble* filter,
                         XALListValXALBaseUnknown_var& legend, int currentAttributeCode);
HRESULT BuildSouthLegend(XALLUMBubbleCompassFilterBubble* filter,
                         XALListValXALBaseUnknown_var& legend, int currentAttributeCode);
HRESULT BuildWestLegend(XALLUMBubbleCompassFilterBubble* filter,
                        XALListValXALBaseUnknown_var& legend, int currentAttributeCode);
HRESULT BuildNoInformationLegend(XALLUMBubbleCompassFilterBubble* filter,
                                 XALListValXALBaseUnknown_var& legend, int currentAttributeCode);
HRESULT BuildNameLegend(XALLUMBubbleCompassFilterBubble* filter,
                        XALListValXALBaseUnknown_var& legend, int currentAttributeCode);
