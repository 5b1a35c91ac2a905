// The date buckets: last hour, last day, last seven days, last thirty days,
// and the remainder, relative to the host's current time.
#pragma once

#include "host/XALLists.h"

/// Appends the five rows of the bucket table to the three lists (given
/// empty). Starts and ends are the decimal seconds since 1970-01-01 UTC of
/// inclusive boundaries (64-bit); the remainder's end is empty. Labels keep
/// their bucket's position: label i is the catalog text of `attributeKey`
/// followed by i, or, when none of the five is in the catalog, of
/// "CreatedDateModified" followed by i built with `attributeKey`'s own
/// characters as its parameter; a missing text stays empty in its place.
void BuildDateBuckets(const XALString& attributeKey, XALListValXALUnicodeString& starts,
                      XALListValXALUnicodeString& ends, XALListValXALUnicodeString& labels);

/// The label of the bucket of dates after the current time, which comes
/// before the first bucket: the catalog text of `attributeKey` followed by 0
/// when the bucket labels are the attribute's own (one of `attributeKey`1 to
/// 5 is in the catalog), else of "CreatedDateModified0" built with
/// `attributeKey`'s characters. Empty when the catalog has no such text: then
/// those dates stay in the first bucket.
XALUnicodeString FutureBucketLabel(const XALString& attributeKey);
