// The alphabetical name ranges, read from the groupings' catalog.
#pragma once

#include "host/XALLists.h"

/// Fills the three lists (given empty) from the catalog: "GroupByName.Size"
/// ranges, range i from the text of "GroupByName.Limit_Start_<i>" to that of
/// "GroupByName.Limit_End_<i>", labelled "(start - end)", and one more label,
/// the text of "GroupByName.Limit_Other", for the objects outside every
/// range. With no usable size all three stay empty. Gives S_OK.
HRESULT LoadNameRanges(XALListValXALUnicodeString& starts, XALListValXALUnicodeString& ends,
                       XALListValXALUnicodeString& labels);
