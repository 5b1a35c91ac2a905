// Turning a list of results into one titled group of the bubble, the texts
// its title is built from, and handing a grouping's groups over to the
// decoration.
#pragma once

#include "grouping/TitleKeys.h"
#include "host/LUMOrvexBubble.h"

namespace lumgroup {

/// The catalog every text of the groupings comes from.
const XALString& GroupingCatalog();
/// The text of `key` in the groupings' catalog with its parameters filled in;
/// empty when the key is missing.
XALUnicodeString CatalogText(const XALString& key, const XALUnicodeString* parameters = nullptr,
                             int count = 0);

/// The title of a group that stands for `value` (and `secondValue`, for a
/// group that spans several values):
/// - empty span key: the attribute key's own characters, ": " and the value;
/// - span key and a second value: the span key's message built with the value,
///   directly followed by the second value;
/// - span key, no second value: the attribute key's message, ": " and the
///   value, or the "EmptyString" message when the value is empty.
XALUnicodeString GroupTitle(const TitleKeys& keys, const XALUnicodeString& value,
                            const XALUnicodeString& secondValue);

/// The title of a group that holds the values from `value` to `lastValue`
/// (a merged group): GroupTitle with `lastValue` as the second value when
/// there is a span key. Without one, the attribute key's own characters
/// still say that the group spans a range: the "GroupByValue.Span" message
/// built with them, the first and the last value ("Source package: 4pane to
/// zziplib"), or, when the catalog lacks it, the three joined by ": " and
/// " – ". A group of one value is titled as GroupTitle titles it.
XALUnicodeString SpanTitle(const TitleKeys& keys, const XALUnicodeString& value,
                           const XALUnicodeString& lastValue);

/// MakeBubbleGroup with the two title keys together.
HRESULT MakeGroup(const TitleKeys& keys, const XALUnicodeString& value,
                  const XALUnicodeString& secondValue, XALILUMBubbleQueryDeco* deco,
                  XALListValXALBaseUnknown_var& groups,
                  const XALListValXALBaseUnknown_var& objects);

/// MakeGroup's steps with a title made beforehand.
HRESULT MakeTitledGroup(const XALUnicodeString& title, XALILUMBubbleQueryDeco* deco,
                        XALListValXALBaseUnknown_var& groups,
                        const XALListValXALBaseUnknown_var& objects);

/// Makes a group of `objects` and titles it by GroupTitle with `retitle` when
/// that is not empty: MakeGroup's steps with an empty value, then the group is
/// given `retitle` through its handle. Gives true when a handle was appended
/// to `groups`.
bool MakeRetitledGroup(const TitleKeys& keys, XALILUMBubbleQueryDeco* deco,
                       XALListValXALBaseUnknown_var& groups,
                       const XALListValXALBaseUnknown_var& objects,
                       const XALUnicodeString& retitle);

/// Gives `deco` its new groups: ClearGroups, SetGroups, SetModified(1),
/// UpdateContents, then the bubble view's refresh and bring-to-front.
void HandGroupsToBubble(XALILUMBubbleQueryDeco* deco, const XALListValXALBaseUnknown_var& groups);

}  // namespace lumgroup

/// Makes one group of the bubble from `objects` (all of them, the first up to
/// the decoration's shown-object limit shown), titles it by the group-title
/// rule and appends its XALBaseUnknown handle to `groups` (the list keeps its
/// own reference). E_FAIL, and no group, when there is no decoration, the
/// list is empty or the decoration gives no group; a group that does not give
/// its handle is titled but not appended.
HRESULT MakeBubbleGroup(const XALString& spanKey, const XALString& attributeKey,
                        const XALUnicodeString& value, const XALUnicodeString& secondValue,
                        XALILUMBubbleQueryDeco* deco, XALListValXALBaseUnknown_var& groups,
                        const XALListValXALBaseUnknown_var& objects);
