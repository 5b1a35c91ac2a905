// The two steps on the bubble's results that every grouping shares.
#pragma once

#include "grouping/GroupingInput.h"
#include "host/LUMOrvexBubble.h"

class XALLUMBubbleCompassLegendBubble;

/// Reads the current decoration, its result objects and the suggested group
/// count (ceil(n / 12), at least 2; left as preset for fewer than two
/// results). A decoration given back in `deco` carries one reference, which
/// the caller releases. Callers preset `groupCount` to 0, `deco` to null and
/// pass an empty list. The entry is not read. The library itself fetches with
/// FetchCurrentResults, which keeps the reference in a handle.
HRESULT FetchBubbleResults(XALLUMBubbleCompassLegendBubble& entry, int& groupCount,
                           XALILUMBubbleQueryDeco*& deco,
                           XALListValXALBaseUnknown_var& results) noexcept;

/// One fetch of the current results: the decoration (its handle holding the
/// one reference), its results and the group count, as a grouping's input
/// with what to group by left empty. No decoration when there is no bubble
/// view or it has no current decoration.
lumgroup::GroupingInput FetchCurrentResults();

/// The input of a grouping by `attributeName` read as `valueKind`, titled from
/// `titleKeys`: one fetch of the current results.
lumgroup::GroupingInput FetchGroupingInput(const XALString& attributeName, short valueKind,
                                           const lumgroup::TitleKeys& titleKeys);

/// Returns the bubble to its ungrouped state: the first results up to the
/// shown-object limit, and an overflow group of the next ones. Out of memory:
/// E_FAIL, the bubble as it was.
HRESULT ResetGrouping(XALLUMBubbleCompassLegendBubble& entry) noexcept;
