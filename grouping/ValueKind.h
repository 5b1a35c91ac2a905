// The kinds of attribute value a grouping sorts by.
#pragma once

/// How an attribute's display text is read for sorting: upper-cased text, or
/// a date in decimal seconds since 1970-01-01 UTC (newest first).
enum XALLUMValueKind : short { XALLUMValueUnset = 0, XALLUMValueText = 1, XALLUMValueDate = 2 };
