// The date buckets: last hour, last day, last seven days, last thirty days,
// and the remainder, relative to the host's current time.
#include "grouping/DateBuckets.h"

#include "grouping/BubbleGroupMaking.h"
#include "host/XALTime.h"

namespace {

XALUnicodeString SecondsText(const XALTime& time) {
  XALUnicodeString text;
  text.BuildFromNum(time.Gettime_t(), "%ld");
  return text;
}

XALString NumberedKey(const XALString& stem, int i) {
  XALString number;
  number.BuildFromNum(i, "%d");
  return stem + number;
}

}  // namespace

void BuildDateBuckets(const XALString& attributeKey, XALListValXALUnicodeString& starts,
                      XALListValXALUnicodeString& ends, XALListValXALUnicodeString& labels) {
  // The clock is read once, so every boundary is measured from the same instant.
  const XALTime now;
  const XALTimeSpan second(0, 0, 0, 1);
  const XALTimeSpan hour(0, 1, 0, 0);
  const XALTime back[4] = {now - hour, now - XALTimeSpan(1, 0, 0, 0), now - XALTimeSpan(7, 0, 0, 0),
                           now - XALTimeSpan(30, 0, 0, 0)};
  XALTime end = now;
  for (const XALTime& start : back) {
    starts.Append(SecondsText(start));
    ends.Append(SecondsText(end));
    // Boundaries are inclusive, so the next older row ends one second before this one starts: with
    // now at 1000000, the first row is 996400 to 1000000 and the second 913600 to 996399.
    end = start - second;
  }
  // Unlike the other rows, the remainder's start is its newest second; the empty end leaves it
  // open towards the past.
  starts.Append(SecondsText(back[3] - second));
  ends.Append(XALUnicodeString());

  XALListValXALUnicodeString own;
  bool any = false;
  for (int i = 1; i <= 5; ++i) {
    own.Append(lumgroup::CatalogText(NumberedKey(attributeKey, i)));
    // The list counts from 1, so own[i] is the text just appended, kept even when empty.
    any = any || own[i].GetLengthInChar() != 0;
  }
  if (any) {
    labels.Append(own);
    return;
  }
  const XALUnicodeString attribute(attributeKey);
  for (int i = 1; i <= 5; ++i)
    labels.Append(lumgroup::CatalogText(NumberedKey("CreatedDateModified", i), &attribute, 1));
}

XALUnicodeString FutureBucketLabel(const XALString& attributeKey) {
  bool own = false;
  // Uses the same test as BuildDateBuckets, stopping at the first text found, so label 0 matches
  // the source of labels 1 to 5.
  for (int i = 1; i <= 5 && !own; ++i)
    own = lumgroup::CatalogText(NumberedKey(attributeKey, i)).GetLengthInChar() != 0;
  if (own) return lumgroup::CatalogText(NumberedKey(attributeKey, 0));
  const XALUnicodeString attribute(attributeKey);
  return lumgroup::CatalogText(NumberedKey("CreatedDateModified", 0), &attribute, 1);
}
