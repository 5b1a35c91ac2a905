// Making the legend extension that the bubble's decoration names.
#pragma once

#include "host/LUMOrvexBubble.h"

/// A new legend extension of class `className`, holding its one reference;
/// null when the host cannot make that class or it refuses the interface.
XALVar<XALILUMBubbleLegendExtension> MakeLegendExtension(const XALString& className);
