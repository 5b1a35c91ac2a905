#include <unordered_set>
#include <utility>
#include <vector>

#include "grouping/BubbleGroupMaking.h"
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

// The first position in [from, to] whose key does not sort before `start`,
// for keys in ascending order; to + 1 when there is none.
int FirstNotBefore(const lumgroup::ResultKeys& keys, int from, int to, std::u16string_view start) {
  while (from <= to) {
    const int mid = from + (to - from) / 2;
    if (lumgroup::CompareTextKeys(keys.TextKey(mid), start) < 0)
      from = mid + 1;
    else
      to = mid - 1;
  }
  return from;
}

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

  lumgroup::ResultKeys keys;
  {
    lumgroup::SortContextScope context(entry);
    lumgroup::SortResults(results, &keys);
  }
  // The sort's keys serve when it sorted by these names; otherwise the names
  // are read now, in whatever order the list is.
  const bool sorted = keys.Kind() == XALLUMValueText && keys.AttributeName() == attributeName;
  if (!sorted) keys.Read(results, attributeName, XALLUMValueText);

  const XALUnicodeString namePrefix = lumgroup::CatalogText("GroupByName_NameMs");
  const int m = results.Size();
  std::vector<bool> taken(static_cast<std::size_t>(m) + 1, false);
  XALListValXALBaseUnknown_var groups;
  bool complete = true;
  std::vector<int> members;
  int scanStart = 1;
  for (int i = 1; i <= ranges; ++i) {
    XALUnicodeString start = starts[i];
    XALUnicodeString end = ends[i];
    start.ToUpper();
    end.ToUpper();
    // Only as many characters of a name as the end text has are compared.
    const std::size_t compared = end.Std().size();
    members.clear();
    int j = sorted ? FirstNotBefore(keys, scanStart, m, start.Std()) : scanStart;
    for (; j <= m; ++j) {
      if (!keys.HasAttributes(j)) continue;
      const std::u16string_view name = keys.TextKey(j);
      if (lumgroup::CompareTextKeys(name, start.Std()) < 0) continue;
      if (lumgroup::CompareTextKeys(end.Std(), name.substr(0, compared)) >= 0)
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
