// The four groupings a legend entry can run on the bubble's results.
#pragma once

#include "host/XALString.h"

class XALLUMBubbleCompassLegendBubble;

/// By distinct text values (tableSwitch non-zero) or in consecutive chunks
/// (zero); records past the twelfth merge when mergeSwitch is exactly 1.
HRESULT GroupByValue(XALLUMBubbleCompassLegendBubble& entry, const XALString& attributeName,
                     const XALString& spanKey, const XALString& attributeKey,
                     const byte& tableSwitch, const byte& mergeSwitch);

/// By lock user, the unlocked objects first.
HRESULT GroupByLockStatus(XALLUMBubbleCompassLegendBubble& entry, const XALString& attributeName,
                          const XALString& spanKey, const XALString& attributeKey);

/// Into the last-hour, day, week, thirty-days and older buckets.
HRESULT GroupByDate(XALLUMBubbleCompassLegendBubble& entry, const XALString& attributeName,
                    const XALString& keyA, const XALString& keyB);

/// Into the catalog's alphabetical name ranges.
HRESULT GroupByNameRange(XALLUMBubbleCompassLegendBubble& entry, const XALString& attributeName,
                         const XALString& spanKey, const XALString& attributeKey);
