// Grouping by name range: the catalog's alphabetical ranges, one group each,
// and one group of the names outside them.
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "grouping/BubbleGroupMaking.h"
#include "grouping/Collation.h"
#include "grouping/GroupingRun.h"
#include "grouping/Groupings.h"
#include "grouping/LentHandles.h"
#include "grouping/NameRangeCaption.h"
#include "grouping/NameRanges.h"
#include "grouping/ResultSort.h"
#include "legend/BubbleResults.h"
#include "registration/HostBoundary.h"

namespace lumgroup {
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

// Where the sorted names of `keys` lie against one range's limits. Without a
// collation the upper-cased name is compared with the upper-cased limits, as
// many of its characters as the end has against the end; with one, the
// name's primary weights against the limits' (accents and case ignored), as
// many as the end has against the end. Either way the comparisons are
// monotone along the sorted names.
class RangeLimits {
 public:
  RangeLimits(const ResultKeys& keys, const XALUnicodeString& start, const XALUnicodeString& end)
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
      return PrimaryBefore(Collation::PrimaryOfTextKey(_keys.TextKey(position)), _startWeights);
    return CompareTextKeys(_keys.TextKey(position), _start) < 0;
  }
  // Whether the name at `position` does not sort after the end.
  bool WithinEnd(int position) const {
    if (_collation)
      return PrimaryWithinEnd(Collation::PrimaryOfTextKey(_keys.TextKey(position)), _endWeights);
    return CompareTextKeys(_end, _keys.TextKey(position).substr(0, _end.size())) >= 0;
  }

  // The first position in [from, to] that does not sort before the start;
  // to + 1 when there is none.
  int FirstNotBefore(int from, int to) const {
    return FirstWhereNot(from, to, [this](int p) { return Before(p); });
  }
  // The first position in [from, to] that sorts after the end; to + 1 when
  // there is none.
  int FirstPastEnd(int from, int to) const {
    return FirstWhereNot(from, to, [this](int p) { return WithinEnd(p); });
  }

 private:
  // The first position in [from, to] where `holds` does not, for a `holds`
  // that is true up to some position and false after it; to + 1 when it
  // holds everywhere.
  template <class Holds>
  static int FirstWhereNot(int from, int to, Holds holds) {
    while (from <= to) {
      const int mid = from + (to - from) / 2;
      if (holds(mid))
        from = mid + 1;
      else
        to = mid - 1;
    }
    return from;
  }

  const ResultKeys& _keys;
  const Collation* _collation;
  std::u16string _start;
  std::u16string _end;
  PrimaryWeights _startWeights;
  PrimaryWeights _endWeights;
};

// Cuts the results, sorted by their names (upper-cased, or in the
// collation's order), into the ranges.
class NameRangeCollector final : public GroupCollector {
 public:
  // The ranges as LoadNameRanges gives them; `labels` has one more entry, the
  // label of the other group. `attributeKey` names the attribute in the
  // decoration's caption.
  NameRangeCollector(XALListValXALUnicodeString starts, XALListValXALUnicodeString ends,
                     XALListValXALUnicodeString labels, XALString attributeKey)
      : _starts(std::move(starts)),
        _ends(std::move(ends)),
        _labels(std::move(labels)),
        _attributeKey(std::move(attributeKey)) {}

  HRESULT Collect(GroupingInput& input, ResultKeys& keys,
                  XALListValXALBaseUnknown_var& groups) override;

  // The caption names the attribute, and the decoration is flagged, so that a
  // grouping below it cuts chunks instead; both go with the next grouping.
  void WriteCaption(NameRangeCaption& caption) override {
    const XALUnicodeString attributeText = CatalogText(_attributeKey);
    caption.Show(CatalogText("Group", &attributeText, 1));
  }

 private:
  XALListValXALUnicodeString _starts;
  XALListValXALUnicodeString _ends;
  XALListValXALUnicodeString _labels;
  const XALString _attributeKey;
};

HRESULT NameRangeCollector::Collect(GroupingInput& input, ResultKeys& keys,
                                    XALListValXALBaseUnknown_var& groups) {
  if (keys.Kind() != XALLUMValueText) return E_FAIL;  // names are text
  XALListValXALBaseUnknown_var& results = input.results;
  const int ranges = _starts.Size();
  const XALUnicodeString namePrefix = CatalogText("GroupByName_NameMs");
  const int m = results.Size();
  if (keys.Size() != m) return E_FAIL;
  std::vector<bool> taken(static_cast<std::size_t>(m) + 1, false);
  bool complete = true;
  // Makes one group of the results at the sorted `positions`, marks them
  // taken, and retitles it. The group is lent their handles while it is
  // made.
  auto makeGroup = [&](const std::vector<int>& positions, const XALUnicodeString& title) {
    const LentHandles lent(results, &keys, positions);
    for (int p : positions) taken[static_cast<std::size_t>(p)] = true;
    return MakeRetitledGroup(input.titleKeys, input.deco.get(), groups, lent.Objects(), title);
  };
  std::vector<int> members;
  int scanStart = 1;
  for (int i = 1; i <= ranges; ++i) {
    const RangeLimits limits(keys, _starts[i], _ends[i]);
    members.clear();
    // In sorted order a range's names lie side by side: from the first that
    // does not sort before its start to the last that does not sort after its
    // end. Both ends are searched for, so that only a few names are read.
    const int from = limits.FirstNotBefore(scanStart, m);
    const int past = limits.FirstPastEnd(from, m);
    // An object without attributes (its name empty) is no member.
    for (int j = from; j < past; ++j)
      if (keys.HasAttributes(j)) members.push_back(j);
    if (members.empty()) continue;

    complete = makeGroup(members, namePrefix + _labels[i]) && complete;
    scanStart = members.back() + 1;
  }

  // Everything no range took, in sorted order: names before the first range,
  // between two ranges or after the last, and objects that give no name.
  members.clear();
  for (int j = 1; j <= m; ++j)
    if (!taken[static_cast<std::size_t>(j)]) members.push_back(j);
  if (!members.empty()) complete = makeGroup(members, _labels[ranges + 1]) && complete;
  return complete ? S_OK : E_FAIL;
}

}  // namespace

HRESULT GroupNameRanges(GroupingInput input) {
  // No decoration, or fewer than two results: the bubble stays as it is.
  if (!input.Groupable()) return E_FAIL;
  // Below a decoration grouped by name ranges, cut consecutive chunks instead.
  if (ParentGroupedByNameRange(input.deco.get())) return GroupValues(std::move(input), false, true);

  XALListValXALUnicodeString starts;
  XALListValXALUnicodeString ends;
  XALListValXALUnicodeString labels;
  LoadNameRanges(starts, ends, labels);
  if (starts.Size() == 0 || ends.Size() != starts.Size()) return E_FAIL;
  NameRangeCollector ranges(std::move(starts), std::move(ends), std::move(labels),
                            input.titleKeys.attributeKey);
  return RunGrouping(std::move(input), ranges);
}

}  // namespace lumgroup

HRESULT GroupByNameRange(XALLUMBubbleCompassLegendBubble& /*entry*/, const XALString& attributeName,
                         const XALString& spanKey, const XALString& attributeKey) noexcept {
  return lumo::HostCall(E_FAIL, [&] {
    return lumgroup::GroupNameRanges(
        FetchGroupingInput(attributeName, XALLUMValueText, {spanKey, attributeKey}));
  });
}
