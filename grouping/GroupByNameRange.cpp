#include <unordered_set>
#include <utility>
#include <vector>

#include "grouping/BubbleGroupMaking.h"
#include "grouping/Collation.h"
#include "grouping/Groupings.h"
#include "grouping/NameRanges.h"
#include "grouping/ResultSort.h"
#include "legend/BubbleResults.h"
#include "legend/XALLUMBubbleCompassLegendBubble.h"

namespace {

// Whether a decoration above `deco` was itself grouped by name ranges. The
// parents are borrowed; a chain that loops back ends the walk.
bool ParentGroupedByNameRange(XALILUMBubbleQueryDeco* deco) {
  std::unordered_set<XALILUMBubbleQueryDeco*> seen{deco};
  XALILUMBubbleQueryDeco* parent = nullptr;
  deco->GetParentDeco(&parent);
  while (parent && seen.insert(parent).second) {
    if (parent->IsGroupedByNameRange() == 1) return true;
    XALILUMBubbleQueryDeco* next = nullptr;
    parent->GetParentDeco(&next);
    parent = next;
  }
  return false;
}

// Where the names of `keys` lie against one range's limits. Without a
// collation the upper-cased name is compared with the upper-cased limits, as
// many of its characters as the end has against the end; with one, the
// name's primary weights against the limits' (accents and case ignored), as
// many as the end has against the end.
class RangeLimits {
 public:
  RangeLimits(const lumgroup::ResultKeys& keys, const XALUnicodeString& start,
              const XALUnicodeString& end)
      : _keys(keys), _collation(keys.TextCollation()) {
    if (_collation) {
      _startWeights = _collation->Primary(start.Std());
      _endWeights = _collation->Primary(end.Std());
    } else {
      XALUnicodeString upperStart = start;
      XALUnicodeString upperEnd = end;
      upperStart.ToUpper();
      upperEnd.ToUpper();
      _start = upperStart.Std();
      _end = upperEnd.Std();
    }
  }

  // Whether the name at `position` sorts before the start.
  bool Before(int position) const {
    if (_collation)
      return lumgroup::PrimaryBefore(lumgroup::Collation::PrimaryOfTextKey(_keys.TextKey(position)),
                                     _startWeights);
    return lumgroup::CompareTextKeys(_keys.TextKey(position), _start) < 0;
  }
  // Whether the name at `position` does not sort after the end.
  bool WithinEnd(int position) const {
    if (_collation)
      return lumgroup::PrimaryWithinEnd(
          lumgroup::Collation::PrimaryOfTextKey(_keys.TextKey(position)), _endWeights);
    return lumgroup::CompareTextKeys(_end, _keys.TextKey(position).substr(0, _end.size())) >= 0;
  }

  // The first position in [from, to] that does not sort before the start,
  // for keys in ascending order; to + 1 when there is none.
  int FirstNotBefore(int from, int to) const {
    while (from <= to) {
      const int mid = from + (to - from) / 2;
      if (Before(mid))
        from = mid + 1;
      else
        to = mid - 1;
    }
    return from;
  }

 private:
  const lumgroup::ResultKeys& _keys;
  const lumgroup::Collation* _collation;
  std::u16string _start;
  std::u16string _end;
  lumgroup::PrimaryWeights _startWeights;
  lumgroup::PrimaryWeights _endWeights;
};

}  // namespace

HRESULT GroupByNameRange(XALLUMBubbleCompassLegendBubble& entry, const XALString& attributeName,
                         const XALString& spanKey, const XALString& attributeKey) {
  CurrentResults current = FetchCurrentResults(entry);
  // No decoration, or fewer than two results: the bubble stays as it is.
  if (!current.Groupable()) return E_FAIL;
  const auto& deco = current.deco;
  XALListValXALBaseUnknown_var& results = current.results;

  // Below a decoration grouped by name ranges, cut consecutive chunks instead.
  if (ParentGroupedByNameRange(deco.get())) {
    const byte chunks = 0;
    const byte merge = 1;
    return GroupByValue(entry, attributeName, spanKey, attributeKey, chunks, merge);
  }

  XALListValXALUnicodeString starts;
  XALListValXALUnicodeString ends;
  XALListValXALUnicodeString labels;
  LoadNameRanges(starts, ends, labels);
  const int ranges = starts.Size();
  if (ranges == 0 || ends.Size() != ranges) return E_FAIL;

  // Names in the order of the catalog's collation, when it names one, and
  // within the ranges of their letters.
  const lumgroup::Collation collation = lumgroup::Collation::FromCatalog();
  lumgroup::ResultKeys keys;
  {
    lumgroup::SortContextScope context(entry, &collation);
    lumgroup::SortResults(results, &keys);
  }
  // The sort's keys serve when it sorted by these names; otherwise the names
  // are read now, in whatever order the list is.
  const bool sorted = keys.Kind() == XALLUMValueText && keys.AttributeName() == attributeName;
  if (!sorted) keys.Read(results, attributeName, XALLUMValueText, false, &collation);

  const XALUnicodeString namePrefix = lumgroup::CatalogText("GroupByName_NameMs");
  const int m = results.Size();
  std::vector<bool> taken(static_cast<std::size_t>(m) + 1, false);
  XALListValXALBaseUnknown_var groups;
  bool complete = true;
  std::vector<int> members;
  int scanStart = 1;
  for (int i = 1; i <= ranges; ++i) {
    const RangeLimits limits(keys, starts[i], ends[i]);
    members.clear();
    int j = sorted ? limits.FirstNotBefore(scanStart, m) : scanStart;
    for (; j <= m; ++j) {
      if (!keys.HasAttributes(j)) continue;
      if (limits.Before(j)) continue;
      if (limits.WithinEnd(j))
        members.push_back(j);
      else if (!members.empty() || sorted)
        break;  // in sorted order no later name can fall in the range
    }
    if (members.empty()) continue;

    XALListValXALBaseUnknown_var objects;
    objects.Reserve(static_cast<int>(members.size()));
    for (int p : members) {
      // Taken over: a range member is not read from the list again.
      objects.Append(std::move(results[p]));
      taken[static_cast<std::size_t>(p)] = true;
    }
    complete = lumgroup::MakeRetitledGroup(spanKey, attributeKey, deco.get(), groups, objects,
                                           namePrefix + labels[i]) &&
               complete;
    scanStart = members.back() + 1;
  }

  // Everything no range took, in sorted order: names before the first range,
  // between two ranges or after the last, and objects that give no name.
  XALListValXALBaseUnknown_var others;
  for (int j = 1; j <= m; ++j)
    if (!taken[static_cast<std::size_t>(j)]) others.Append(std::move(results[j]));
  if (others.Size() != 0) {
    complete = lumgroup::MakeRetitledGroup(spanKey, attributeKey, deco.get(), groups, others,
                                           labels[ranges + 1]) &&
               complete;
  }

  // Not every group made, or none: the bubble stays as it was.
  if (!complete || groups.Size() == 0) return E_FAIL;
  const XALUnicodeString attributeText = lumgroup::CatalogText(attributeKey);
  deco->SetTitle(lumgroup::CatalogText("Group", &attributeText, 1));
  const byte grouped = 1;
  deco->SetGroupedByNameRange(grouped);
  lumgroup::HandGroupsToBubble(deco.get(), groups);
  return S_OK;
}
