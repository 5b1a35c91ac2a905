// The alphabetical name ranges, read from the groupings' catalog.
#pragma once

#include "host/XALLists.h"

/// The most name ranges read from the catalog; a larger "GroupByName.Size"
/// reads only the first this many, with one diagnostic.
inline constexpr int kMaxNameRanges = 1000;

/// Fills the three lists (given empty) from the catalog: "GroupByName.Size"
/// ranges (at most kMaxNameRanges), range i from the text of "GroupByName.Limit_Start_<i>" to that of
/// "GroupByName.Limit_End_<i>", labelled "(start - end)", and one more label,
/// the text of "GroupByName.Limit_Other", for the objects outside every
/// range. With no usable size all three stay empty: a missing or empty size
/// silently, a text that is not a whole number from 0 to 2147483647 with
/// one diagnostic naming it. Gives S_OK.
HRESULT LoadNameRanges(XALListValXALUnicodeString& starts, XALListValXALUnicodeString& ends,
                       XALListValXALUnicodeString& labels);
