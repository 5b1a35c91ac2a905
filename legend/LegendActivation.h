// Activation of the legend entries of a legend extension.
#pragma once

#include "host/XALTypes.h"

class XALLUMBubbleCompassLegendBubble;

/// Finds the extension's attribute whose key is the entry's key and runs the
/// grouping of its kind. Gives the grouping's result; E_FAIL when there is no
/// decoration, the extension cannot be made, no attribute has the key, or the
/// attribute's kind has no grouping.
HRESULT ActivateCustomAttribute(XALLUMBubbleCompassLegendBubble& entry);
