// Grouping by date: the last hour, the last day, the last seven days, the
// last thirty days and everything older, with the undated objects apart.
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "grouping/BubbleGroupMaking.h"
#include "grouping/DateBuckets.h"
#include "grouping/GroupingRun.h"
#include "grouping/Groupings.h"
#include "grouping/LentHandles.h"
#include "grouping/ResultSort.h"
#include "host/XALTime.h"
#include "legend/BubbleResults.h"
#include "registration/HostBoundary.h"

namespace lumgroup {
namespace {

// The first second whose calendar year (zone 0) is after 1970: an object
// dated before it is undated.
std::int64_t FirstDatedSecond() {
  std::int64_t lo = -(std::int64_t{1} << 36);  // year <= 1970
  std::int64_t hi = std::int64_t{1} << 36;     // year > 1970
  while (hi - lo > 1) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    (XALTime(mid).GetYear(XALTzUTC) > 1970 ? hi : lo) = mid;
  }
  return hi;
}

// The first position in [from, to] whose date is before `limit`, for dates
// that fall from position to position; to + 1 when there is none.
int FirstBefore(const ResultKeys& keys, int from, int to, std::int64_t limit) {
  while (from <= to) {
    const int mid = from + (to - from) / 2;
    if (keys.DateKey(mid) < limit)
      to = mid - 1;
    else
      from = mid + 1;
  }
  return from;
}

const XALUnicodeString& LabelAt(const XALListValXALUnicodeString& labels, int row) {
  static const XALUnicodeString none;
  return row <= labels.Size() ? labels[row] : none;
}

// Walks the buckets over the results sorted newest first.
class DateCollector final : public GroupCollector {
 public:
  HRESULT Collect(GroupingInput& input, ResultKeys& keys,
                  XALListValXALBaseUnknown_var& groups) override;
};

HRESULT DateCollector::Collect(GroupingInput& input, ResultKeys& keys,
                               XALListValXALBaseUnknown_var& groups) {
  if (keys.Kind() != XALLUMValueDate) return E_FAIL;  // only dates have buckets
  XALListValXALUnicodeString starts;
  XALListValXALUnicodeString ends;
  XALListValXALUnicodeString labels;
  BuildDateBuckets(input.titleKeys.attributeKey, starts, ends, labels);

  XALListValXALBaseUnknown_var& results = input.results;
  const int n = results.Size();
  if (starts.Size() == 0 || ends.Size() != starts.Size() || n < 2) return E_FAIL;

  if (keys.Size() != n) return E_FAIL;
  std::vector<bool> used(static_cast<std::size_t>(n) + 1, false);
  bool complete = true;
  // Makes one group of the results at the sorted `positions` and marks them
  // placed. The group is lent their handles while it is made.
  auto makeGroup = [&](const std::vector<int>& positions, const XALUnicodeString& title) {
    const LentHandles lent(results, &keys, positions);
    for (int p : positions) used[static_cast<std::size_t>(p)] = true;
    complete =
        MakeRetitledGroup(input.titleKeys, input.deco.get(), groups, lent.Objects(), title) &&
        complete;
  };

  const XALUnicodeString undatedTitle = CatalogText("GroupByName.Limit_Other");
  std::int64_t undatedBelow = 0;
  bool undatedKnown = false;
  bool undatedGrouped = false;
  int scanStart = 1;
  std::vector<int> members;
  std::vector<int> undated;

  // With a label for it, the dates after now (a clock behind the objects'
  // dates) get a group of their own before the first bucket; without one
  // they join the first bucket.
  const XALUnicodeString futureTitle = FutureBucketLabel(input.titleKeys.attributeKey);
  const bool futureBucket = futureTitle.GetLengthInChar() != 0;
  if (futureBucket) {
    const std::int64_t now = ParseDate(ends[1]);
    // Newest first, the future dates are the first ones.
    for (int j = 1; j <= n; ++j) {
      if (!keys.HasAttributes(j)) continue;
      if (keys.DateKey(j) <= now) break;
      members.push_back(j);
    }
    if (!members.empty()) {
      makeGroup(members, futureTitle);
      scanStart = members.back() + 1;
    }
  }
  for (int row = 1; row <= starts.Size(); ++row) {
    if (ends[row].GetLengthInChar() == 0) {
      // The remainder: every result that no earlier group took, in order.
      members.clear();
      for (int j = 1; j <= n; ++j)
        if (!used[static_cast<std::size_t>(j)]) members.push_back(j);
      if (!members.empty()) makeGroup(members, LabelAt(labels, row));
      break;
    }
    const std::int64_t start = ParseDate(starts[row]);
    // A date after now is the newest of all: it joins the first bucket
    // unless it has a bucket of its own.
    const std::int64_t end = row == 1 && !futureBucket ? std::numeric_limits<std::int64_t>::max()
                                                       : ParseDate(ends[row]);
    members.clear();
    undated.clear();
    for (int j = scanStart; j <= n; ++j) {
      if (!keys.HasAttributes(j) || used[static_cast<std::size_t>(j)]) continue;
      const std::int64_t t = keys.DateKey(j);
      if (t >= start && t <= end) {
        members.push_back(j);
      } else if (t > end) {
        if (!members.empty()) break;
      } else {
        // Older than the bucket: only older ones follow.
        if (!members.empty() || undatedGrouped) break;
        if (!undatedKnown) {
          undatedBelow = FirstDatedSecond();
          undatedKnown = true;
        }
        // Newest first, the undated objects are the last ones: go straight
        // to them.
        if (t >= undatedBelow) {
          j = FirstBefore(keys, j, n, undatedBelow) - 1;
          continue;
        }
        undated.push_back(j);
      }
    }
    if (!members.empty()) {
      makeGroup(members, LabelAt(labels, row));
      scanStart = members.back() + 1;
    } else if (!undated.empty()) {
      // Undated objects take the place of the first bucket that has no
      // members; later buckets still get theirs.
      makeGroup(undated, undatedTitle);
      undatedGrouped = true;
    }
  }
  return complete ? S_OK : E_FAIL;
}

}  // namespace

HRESULT GroupDates(GroupingInput input) {
  DateCollector dates;
  return RunGrouping(std::move(input), dates);
}

}  // namespace lumgroup

HRESULT GroupByDate(XALLUMBubbleCompassLegendBubble& /*entry*/, const XALString& attributeName,
                    const XALString& spanKey, const XALString& attributeKey) noexcept {
  return lumo::HostCall(E_FAIL, [&] {
    return lumgroup::GroupDates(
        FetchGroupingInput(attributeName, XALLUMValueDate, {spanKey, attributeKey}));
  });
}
