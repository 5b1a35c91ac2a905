// The alphabetical name ranges, read from the groupings' catalog.
#include "grouping/NameRanges.h"

#include "grouping/BubbleGroupMaking.h"
#include "registration/OptionalHost.h"

// Turns catalog text into parallel lists, in which one index stands for the same range in all
// three. Entries are only appended, so a list that is not empty on entry would break that pairing.
HRESULT LoadNameRanges(XALListValXALUnicodeString& starts, XALListValXALUnicodeString& ends,
                       XALListValXALUnicodeString& labels) {
  const XALString sizeKey("GroupByName.Size");
  // Starting from 0 sends a conversion that writes nothing to the early return, before any label
  // is added.
  int count = 0;
  lumgroup::CatalogText(sizeKey).ConvertToNum(&count, "%d");
  if (count <= 0) return S_OK;
  if (count > kMaxNameRanges) {
    XALString asked;
    asked.BuildFromNum(count, "%d");
    XALString most;
    most.BuildFromNum(kMaxNameRanges, "%d");
    lumo::ReportDiagnostic(XALString("LUMOrvexCompass: ") + sizeKey + XALString(" = ") + asked +
                        XALString(": more than the ") + most +
                        XALString(" name ranges read; only the first ") + most +
                        XALString(" are used"));
    // Lowered only after the report has used the asked number: 5000 becomes 1000.
    count = kMaxNameRanges;
  }
  const XALString startStem("GroupByName.Limit_Start_");
  const XALString endStem("GroupByName.Limit_End_");
  // Catalog numbers start at 1, so range 1 lands at index 0.
  for (int i = 1; i <= count; ++i) {
    XALString number;
    number.BuildFromNum(i, "%d");
    const XALUnicodeString start = lumgroup::CatalogText(startStem + number);
    const XALUnicodeString end = lumgroup::CatalogText(endStem + number);
    starts.Append(start);
    ends.Append(end);
    labels.Append(XALUnicodeString("(") + start + XALUnicodeString(" - ") + end +
                  XALUnicodeString(")"));
  }
  // Must come last: after 3 ranges it takes index 3, which has no start or end.
  labels.Append(lumgroup::CatalogText("GroupByName.Limit_Other"));
  return S_OK;
}
