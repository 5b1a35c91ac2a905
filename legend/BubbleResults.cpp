// Reading the bubble's current results, and returning the bubble to its
// ungrouped state.
#include "legend/BubbleResults.h"

#include <algorithm>
#include <utility>

#include "grouping/NameRangeCaption.h"
#include "legend/XALLUMBubbleCompassLegendBubble.h"
#include "registration/HostBoundary.h"

namespace {

/// Positions per chunk so that twelve chunks cover `n` results: n / 12
/// rounded up, never 1. Computed without overflow for any count.
int SuggestedGroupCount(int n) {
  const int count = n / 12 + (n % 12 != 0 ? 1 : 0);
  return count == 1 ? 2 : count;
}

/// Appends results[first] to results[last] (1-based, inclusive) to `out`.
void AppendRange(const XALListValXALBaseUnknown_var& results, int first, int last,
                 XALListValXALBaseUnknown_var& out) {
  if (last >= first) out.Reserve(out.Size() + (last - first + 1));
  for (int i = first; i <= last; ++i) out.Append(results[i]);
}

// One fetch of the current results into `current` (given empty): the
// decoration with its one reference, the results and the group count. Gives
// the status FetchBubbleResults reports.
HRESULT FetchInto(lumgroup::GroupingInput& current) {
  if (!_pGlobalBubbleView) return E_FAIL;
  _pGlobalBubbleView->GetCurrentQueryDeco(current.deco.Put());
  if (!current.deco) return E_FAIL;

  HRESULT result = E_FAIL;
  int count = 0;
  XALVar<XALILUMBubbleResultFetcher> fetcher;
  current.deco->GetResultFetcher(fetcher.Put());
  if (fetcher) {
    fetcher->PrepareResults();
    fetcher->GetResults(current.results);
    result = fetcher->GetResultCount(count);
  } else {
    current.deco->PrepareResults();
    current.results = current.deco->GetResults();
    count = current.results.Size();
    // The list and the count are filled: that is a success.
    result = S_OK;
  }
  if (count > 1) current.groupCount = SuggestedGroupCount(count);
  return result;
}

}  // namespace

// The entry is not read: what the results are fetched for makes no difference.
HRESULT FetchBubbleResults(XALLUMBubbleCompassLegendBubble& /*entry*/, int& groupCount,
                           XALILUMBubbleQueryDeco*& deco,
                           XALListValXALBaseUnknown_var& results) noexcept {
  // Out of memory: E_FAIL with the out parameters as they were.
  return lumo::HostCall(E_FAIL, [&] {
    lumgroup::GroupingInput current;
    const HRESULT result = FetchInto(current);
    if (!current.deco) return result;
    if (current.groupCount != 0) groupCount = current.groupCount;
    results = std::move(current.results);
    // The out parameter is this function's contract: the handle's reference
    // leaves the handle only here, for the caller to release.
    deco = current.deco.Detach();
    return result;
  });
}

lumgroup::GroupingInput FetchCurrentResults() {
  lumgroup::GroupingInput current;
  FetchInto(current);
  return current;
}

lumgroup::GroupingInput FetchGroupingInput(const XALString& attributeName, short valueKind,
                                           const lumgroup::TitleKeys& titleKeys) {
  lumgroup::GroupingInput input = FetchCurrentResults();
  input.attributeName = attributeName;
  input.valueKind = valueKind;
  input.titleKeys = titleKeys;
  return input;
}

HRESULT ResetGrouping(XALLUMBubbleCompassLegendBubble& /*entry*/) noexcept {
  return lumo::HostCall(E_FAIL, [] {
    const lumgroup::GroupingInput current = FetchCurrentResults();
    // No decoration, or fewer than two results: the bubble is left as it is.
    if (!current.Groupable()) return E_FAIL;
    const auto& deco = current.deco;
    const XALListValXALBaseUnknown_var& results = current.results;

    const int n = results.Size();
    // Room for the two lists of shown results is made before anything
    // changes, so that running out of memory leaves the bubble as it was.
    // The limit is asked for after the groups are cleared, as the decoration
    // expects, so the room is for the most each list can hold: every result,
    // and half of them for the ones the overflow group shows.
    XALListValXALBaseUnknown_var first;
    first.Reserve(n);
    XALListValXALBaseUnknown_var next;
    next.Reserve(n / 2);
    // Ungrouped, the caption and flag from before a name-range grouping come
    // back.
    lumgroup::NameRangeCaption caption(*deco);

    deco->ClearGroups();
    int limit = 15;
    deco->GetShownObjectLimit(limit);
    // A limit below zero shows nothing, as a limit of zero does.
    limit = std::max(limit, 0);
    if (n > limit) {
      // The overflow group holds every result and shows the ones after the
      // first `limit`, up to `limit` of them. One the decoration cannot make
      // is left out, as when it refuses the group.
      XALVar<XALILUMBubbleGroup> overflow;
      const byte overflowFlag = 0;
      deco->CreateGroup(overflow.Put(), n, &overflowFlag);
      if (overflow) {
        AppendRange(results, limit + 1, limit + std::min(limit, n - limit), next);
        overflow->SetShownObjects(next);
        overflow->SetObjects(results);
      }
    }
    AppendRange(results, 1, std::min(limit, n), first);
    deco->SetShownObjects(first);
    caption.Apply();

    deco->SetModified(1);
    deco->UpdateContents();
    XALLUMBubbleView::RefreshQueryDecoBubble(deco.get());
    XALLUMBubbleView::BringToFront(deco.get());
    return S_OK;
  });
}
