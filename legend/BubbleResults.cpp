// Reading the bubble's current results, and returning the bubble to its
// ungrouped state.
#include "legend/BubbleResults.h"

#include <algorithm>
#include <utility>

#include "legend/XALLUMBubbleCompassLegendBubble.h"
#include "registration/HostBoundary.h"

namespace {

/// Positions per chunk so that twelve chunks cover `n` results: n / 12
/// rounded up, never 1. Computed without overflow for any count.
int SuggestedGroupCount(int n) {
  const int count = n / 12 + (n % 12 != 0 ? 1 : 0);
  return count == 1 ? 2 : count;
}

/// Cuts `list` down to its `count` elements from position `first` on
/// (1-based; all of them there). Only handles are assigned and the list only
/// shrinks: nothing is allocated.
void KeepRange(XALListValXALBaseUnknown_var& list, int first, int count) {
  if (first != 1) {
    for (int i = 1; i <= count; ++i) list[i] = list[first + i - 1];
  }
  list.Size(count);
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
    // The two lists of shown results are made before anything changes, so
    // that running out of memory leaves the bubble as it was. The limit is
    // asked for after the groups are cleared, as the decoration expects, so
    // each list starts as a copy of every result and is cut down to the ones
    // it shows once the limit is known; cutting down allocates nothing. Only
    // the list operations every host has are used.
    XALListValXALBaseUnknown_var first(results);
    XALListValXALBaseUnknown_var next(results);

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
        KeepRange(next, limit + 1, std::min(limit, n - limit));
        overflow->SetShownObjects(next);
        overflow->SetObjects(results);
      }
    }
    KeepRange(first, 1, std::min(limit, n));
    deco->SetShownObjects(first);

    deco->SetModified(1);
    deco->UpdateContents();
    XALLUMBubbleView::RefreshQueryDecoBubble(deco.get());
    XALLUMBubbleView::BringToFront(deco.get());
    return S_OK;
  });
}
