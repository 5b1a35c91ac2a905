// The compass filter of the result bubble: it builds legends from the current
// decoration's legend state, forwards the compass's fetcher requests to the
// decoration's result fetcher, and records the active legend entry.
#include "filter/XALLUMBubbleCompassFilterBubble.h"

#include "filter/LegendConstruction.h"
#include "host/LUMOrvexBubble.h"
#include "legend/XALLUMBubbleCompassLegendBubble.h"
#include "registration/HostBoundary.h"

namespace {

/// The bubble's current decoration with one reference, or null when there is
/// no bubble view or it gives none. A pointer given with a failure is
/// released at once.
XALVar<XALILUMBubbleQueryDeco> CurrentDecoration() {
  XALVar<XALILUMBubbleQueryDeco> deco;
  if (!_pGlobalBubbleView) return deco;
  if (XALFailed(_pGlobalBubbleView->GetCurrentQueryDeco(deco.Put()))) deco.Reset();
  return deco;
}

/// The decoration's result fetcher with one reference, when there is one and
/// it is not blocked; null otherwise. The decoration is released before this
/// returns.
XALVar<XALILUMBubbleResultFetcher> UnblockedFetcher() {
  XALVar<XALILUMBubbleResultFetcher> taken;
  XALVar<XALILUMBubbleQueryDeco> deco = CurrentDecoration();
  if (!deco) return taken;
  XALVar<XALILUMBubbleResultFetcher> given;
  deco->GetResultFetcher(given.Put());
  if (given && given->IsFetchBlocked() == 0) taken = given;
  given.Reset();
  deco.Reset();
  return taken;
}

}  // namespace

// No entry points back to a new filter bubble yet.
XALLUMBubbleCompassFilterBubble::XALLUMBubbleCompassFilterBubble() = default;

XALLUMBubbleCompassFilterBubble::~XALLUMBubbleCompassFilterBubble() {
  // Entries outlive their filter bubble when the host keeps a legend after
  // the compass model went: each one learns that its back-pointer is dead.
  while (XALLUMBubbleCompassLegendBubble* entry = _firstEntry) {
    _firstEntry = entry->_nextEntry;
    entry->FilterBubbleGone();
  }
}

void XALLUMBubbleCompassFilterBubble::EnterEntry(XALLUMBubbleCompassLegendBubble& entry) noexcept {
  entry._previousEntry = nullptr;
  entry._nextEntry = _firstEntry;
  if (_firstEntry) _firstEntry->_previousEntry = &entry;
  _firstEntry = &entry;
}

void XALLUMBubbleCompassFilterBubble::LeaveEntry(XALLUMBubbleCompassLegendBubble& entry) noexcept {
  if (entry._previousEntry) {
    entry._previousEntry->_nextEntry = entry._nextEntry;
  } else if (_firstEntry == &entry) {
    _firstEntry = entry._nextEntry;
  }
  if (entry._nextEntry) entry._nextEntry->_previousEntry = entry._previousEntry;
  entry._previousEntry = nullptr;
  entry._nextEntry = nullptr;
}

HRESULT XALLUMBubbleCompassFilterBubble::GetLegend(const XALPLMCompassMode& mode,
                                                   const XALBaseUnknown_var& /*scope*/,
                                                   XALListValXALBaseUnknown_var& handles,
                                                   XALListValXALString& names,
                                                   XALListValXALBaseUnknown_var& legend) noexcept {
  // A legend that runs out of memory half-way keeps the entries made so far,
  // as one whose entries cannot be made does.
  return lumo::HostCall(E_FAIL, [&] {
    handles.RemoveAll(1);
    names.RemoveAll(1);
    legend.RemoveAll(1);

    // The legend state the decoration holds; without one, nothing is active.
    int currentCode = -1;
    XALString extensionClassName("");
    XALString activeCustomKey("");
    if (XALVar<XALILUMBubbleQueryDeco> deco = CurrentDecoration()) {
      deco->GetCurrentAttributeCode(currentCode);
      deco->GetExtensionClassName(extensionClassName);
      deco->GetActiveCustomKey(activeCustomKey);
    }

    const int m = mode.GetMode();
    HRESULT result;
    {
      const XALPLMCompassMode modeCopy(m, 0);
      result =
          AddExtensionLegendEntries(this, modeCopy, legend, activeCustomKey, extensionClassName);
    }
    // The extension's entries come first; the built-in legend of the mode
    // follows.
    if (XALFailed(result)) {
      switch (m) {
        case 1:
          result = BuildNorthLegend(this, legend, currentCode);
          break;
        case 2:
          result = BuildSouthLegend(this, legend, currentCode);
          break;
        case 3:
          result = BuildNoInformationLegend(this, legend, currentCode);
          break;
        case 4:
          result = BuildWestLegend(this, legend, currentCode);
          break;
        default:
          break;  // no built-in legend: the extension's result stands
      }
    }
    return result;
  });
}

HRESULT XALLUMBubbleCompassFilterBubble::GetLegend(const XALPLMCompassMode& mode,
                                                   const XALBaseUnknown_var& scope,
                                                   XALListValXALBaseUnknown_var& handles,
                                                   XALListValXALString& names) noexcept {
  return lumo::HostCall(E_FAIL, [&] {
    XALListValXALBaseUnknown_var scratch;
    const HRESULT result =
        XALLUMBubbleCompassFilterBubble::GetLegend(mode, scope, handles, names, scratch);
    scratch.RemoveAll(1);
    return result;
  });
}

void XALLUMBubbleCompassFilterBubble::FetcherOperation1() noexcept {
  lumo::HostCall([] {
    if (auto fetcher = UnblockedFetcher()) fetcher->FetchCommand2();
  });
}

void XALLUMBubbleCompassFilterBubble::FetcherOperation2() noexcept {
  lumo::HostCall([] {
    if (auto fetcher = UnblockedFetcher()) {
      const short one = 1;
      fetcher->FetchCommand1(one, 0);
    }
  });
}

void XALLUMBubbleCompassFilterBubble::FetcherOperation3() noexcept {
  lumo::HostCall([] {
    if (auto fetcher = UnblockedFetcher()) fetcher->FetchCommand4(0);
  });
}

void XALLUMBubbleCompassFilterBubble::FetcherOperation4() noexcept {
  lumo::HostCall([] {
    if (auto fetcher = UnblockedFetcher()) fetcher->FetchCommand3(0);
  });
}

void XALLUMBubbleCompassFilterBubble::FetcherOperation5(int value) noexcept {
  lumo::HostCall([value] {
    if (auto fetcher = UnblockedFetcher()) fetcher->FetchCommand5(value, 0);
  });
}

int XALLUMBubbleCompassFilterBubble::FetcherOperation6() noexcept {
  return lumo::HostCall(0, [] {
    int value = 0;
    if (auto fetcher = UnblockedFetcher()) fetcher->GetFetchValue1(value);
    return value;
  });
}

int XALLUMBubbleCompassFilterBubble::FetcherOperation7() noexcept {
  return lumo::HostCall(0, [] {
    int value = 0;
    if (auto fetcher = UnblockedFetcher()) fetcher->GetFetchValue2(value);
    return value;
  });
}

// The last two do nothing: nothing in them can fail.
int XALLUMBubbleCompassFilterBubble::FetcherOperation8() noexcept { return 0; }

void XALLUMBubbleCompassFilterBubble::FetcherOperation9() noexcept {}

HRESULT XALLUMBubbleCompassFilterBubble::SetActiveLegendCode(int code) {
  XALVar<XALILUMBubbleQueryDeco> deco = CurrentDecoration();
  if (!deco) return E_FAIL;
  const HRESULT result = deco->SetCurrentAttributeCode(code);
  deco->LegendStateChanged();
  return result;
}

HRESULT XALLUMBubbleCompassFilterBubble::SetActiveLegendKey(const XALString& key) {
  XALVar<XALILUMBubbleQueryDeco> deco = CurrentDecoration();
  if (!deco) return E_FAIL;
  const HRESULT result = deco->SetActiveCustomKey(key);
  deco->LegendStateChanged();
  return result;
}
