#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "grouping/BubbleGroupMaking.h"
#include "grouping/DateBuckets.h"
#include "grouping/Groupings.h"
#include "grouping/ResultSort.h"
#include "host/XALTime.h"
#include "legend/BubbleResults.h"
#include "legend/XALLUMBubbleCompassLegendBubble.h"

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
int FirstBefore(const lumgroup::ResultKeys& keys, int from, int to, std::int64_t limit) {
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

}  // namespace

HRESULT GroupByDate(XALLUMBubbleCompassLegendBubble& entry, const XALString& attributeName,
                    const XALString& keyA, const XALString& keyB) {
  CurrentResults current = FetchCurrentResults(entry);
  // No decoration, or fewer than two results: the bubble stays as it is.
  if (!current.Groupable()) return E_FAIL;
  const auto& deco = current.deco;
  XALListValXALBaseUnknown_var& results = current.results;

  XALListValXALUnicodeString starts;
  XALListValXALUnicodeString ends;
  XALListValXALUnicodeString labels;
  BuildDateBuckets(keyB, starts, ends, labels);

  lumgroup::ResultKeys keys;
  {
    lumgroup::SortContextScope context(entry);
    lumgroup::SortResults(results, &keys);
  }
  // The sort's keys serve when it sorted by this date (newest first);
  // otherwise the dates are read now, in whatever order the list is.
  const bool sorted = keys.Kind() == XALLUMValueDate && keys.AttributeName() == attributeName;
  if (!sorted) keys.Read(results, attributeName, XALLUMValueDate);

  const int n = results.Size();
  if (starts.Size() == 0 || ends.Size() != starts.Size() || n < 2) return E_FAIL;

  std::vector<bool> used(static_cast<std::size_t>(n) + 1, false);
  XALListValXALBaseUnknown_var groups;
  bool complete = true;
  // Makes one group of the results at `positions` and marks them placed.
  // The handles move out of the result list, which no later step reads
  // there.
  auto makeGroup = [&](const std::vector<int>& positions, const XALUnicodeString& title) {
    XALListValXALBaseUnknown_var objects;
    objects.Reserve(static_cast<int>(positions.size()));
    for (int p : positions) {
      objects.Append(std::move(results[p]));
      used[static_cast<std::size_t>(p)] = true;
    }
    complete =
        lumgroup::MakeRetitledGroup(keyA, keyB, deco.get(), groups, objects, title) && complete;
  };

  const XALUnicodeString undatedTitle = lumgroup::CatalogText("GroupByName.Limit_Other");
  std::int64_t undatedBelow = 0;
  bool undatedKnown = false;
  bool undatedGrouped = false;
  int scanStart = 1;
  std::vector<int> members;
  std::vector<int> undated;
  for (int row = 1; row <= starts.Size(); ++row) {
    if (ends[row].GetLengthInChar() == 0) {
      // The remainder: every result that no earlier group took, in order.
      members.clear();
      for (int j = 1; j <= n; ++j)
        if (!used[static_cast<std::size_t>(j)]) members.push_back(j);
      if (!members.empty()) makeGroup(members, LabelAt(labels, row));
      break;
    }
    const std::int64_t start = lumgroup::ParseDate(starts[row]);
    // A date after now is the newest of all: it joins the first bucket.
    const std::int64_t end =
        row == 1 ? std::numeric_limits<std::int64_t>::max() : lumgroup::ParseDate(ends[row]);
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
        if (sorted && !members.empty()) break;  // only older ones follow
        if (undatedGrouped) {
          if (sorted) break;
          continue;
        }
        if (!undatedKnown) {
          undatedBelow = FirstDatedSecond();
          undatedKnown = true;
        }
        // Newest first, the undated objects are the last ones: go straight
        // to them.
        if (sorted && t >= undatedBelow) {
          j = FirstBefore(keys, j, n, undatedBelow) - 1;
          continue;
        }
        if (t < undatedBelow) undated.push_back(j);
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

  // Not every group made, or none: the bubble stays as it was.
  if (!complete || groups.Size() == 0) return E_FAIL;
  lumgroup::HandGroupsToBubble(deco.get(), groups);
  return S_OK;
}
