// The four groupings a legend entry can run on the bubble's results: the
// one-way forms that the activation hands its one input to, and the forms
// that fetch the current results themselves.
#pragma once

#include "grouping/GroupingInput.h"
#include "host/XALString.h"

class XALLUMBubbleCompassLegendBubble;

namespace lumgroup {

/// By distinct text values into records (`byRecords`), the records past the
/// twelfth merged into one group when `mergePastTwelve`; or, without records,
/// in at most twelve consecutive chunks.
HRESULT GroupValues(GroupingInput input, bool byRecords, bool mergePastTwelve);
/// By lock user (the input's attribute), the unlocked objects first.
HRESULT GroupLockStatus(GroupingInput input);
/// Into the last-hour, day, week, thirty-days and older buckets of a date
/// attribute (value kind 2). The attribute key is the stem of the bucket
/// labels' keys.
HRESULT GroupDates(GroupingInput input);
/// Into the catalog's alphabetical name ranges (value kind 1); in consecutive
/// chunks below a decoration that was itself grouped by name ranges.
HRESULT GroupNameRanges(GroupingInput input);

}  // namespace lumgroup

// Each of these fetches the current results once and runs the grouping above
// on them, sorting by `attributeName` (as text, or as a date for GroupByDate).
// The entry is not read. One that runs out of memory gives E_FAIL and leaves
// the bubble as it was.

/// By distinct text values (tableSwitch non-zero) or in consecutive chunks
/// (zero); records past the twelfth merge when mergeSwitch is exactly 1.
HRESULT GroupByValue(XALLUMBubbleCompassLegendBubble& entry, const XALString& attributeName,
                     const XALString& spanKey, const XALString& attributeKey,
                     const byte& tableSwitch, const byte& mergeSwitch) noexcept;

/// By lock user, the unlocked objects first.
HRESULT GroupByLockStatus(XALLUMBubbleCompassLegendBubble& entry, const XALString& attributeName,
                          const XALString& spanKey, const XALString& attributeKey) noexcept;

/// Into the last-hour, day, week, thirty-days and older buckets.
HRESULT GroupByDate(XALLUMBubbleCompassLegendBubble& entry, const XALString& attributeName,
                    const XALString& spanKey, const XALString& attributeKey) noexcept;

/// Into the catalog's alphabetical name ranges.
HRESULT GroupByNameRange(XALLUMBubbleCompassLegendBubble& entry, const XALString& attributeName,
                         const XALString& spanKey, const XALString& attributeKey) noexcept;
