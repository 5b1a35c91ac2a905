// The groups of a value grouping by count: the values with the most objects
// first, the rest in one group.
#pragma once

#include <functional>
#include <vector>

#include "grouping/RecordTable.h"
#include "grouping/TitleKeys.h"
#include "host/LUMOrvexBubble.h"

namespace lumgroup {

class ResultKeys;
class ValueFiler;

/// Makes one group of the results at the sorted `members`, titled `title`;
/// false when it has members but was not made.
using TitledGroupMaker =
    std::function<bool(const std::vector<int>& members, const XALUnicodeString& title)>;

/// Makes, with `makeGroup`, the groups of the values that `filer` filed into
/// `table` (whose first `seeded` records the caller seeded) and into its
/// tail: the seeded records that hold objects first, in table order, then
/// the other values by falling number of objects, equal numbers in the order
/// of the values. With `mergePastTwelve` only twelve groups in all are of one
/// value, and every other value's objects go, in the order of the values, to
/// one last group titled by "GroupByValue.Others" with the number of those
/// values (or, without that text, by SpanTitle with the first and last of
/// them). The titles are made from `keys`' values (when given), whose texts
/// are then let go. `groups` is the list the groups go to; when
/// `firstRecordGroup` is given it receives the position there of the group of
/// the table's first record (0 for none). Gives false when a group that has
/// objects was not made. The filer's tail is used up.
bool MakeGroupsByCount(ValueFiler& filer, RecordTable& table, int seeded, ResultKeys* keys,
                       bool mergePastTwelve, const TitleKeys& titleKeys,
                       const TitledGroupMaker& makeGroup,
                       const XALListValXALBaseUnknown_var& groups, int* firstRecordGroup);

}  // namespace lumgroup
