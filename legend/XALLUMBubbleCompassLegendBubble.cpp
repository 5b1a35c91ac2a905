// The legend entry: its label, its attribute code and its active flag.
#include "legend/XALLUMBubbleCompassLegendBubble.h"

#include <utility>

#include "filter/XALLUMBubbleCompassFilterBubble.h"
#include "registration/HostBoundary.h"

// Adds no reference: the filter bubble is a back-pointer, used only to record
// the active entry in the decoration after an activation.
XALLUMBubbleCompassLegendBubble::XALLUMBubbleCompassLegendBubble(
    XALLUMBubbleCompassFilterBubble* filter, const XALUnicodeString& label, int attributeCode,
    byte active, XALString key)
    : _label(label),
      _attributeCode(attributeCode),
      _active(active),
      _filterBubble(filter),
      _key(std::move(key)) {
  if (_filterBubble) _filterBubble->EnterEntry(*this);
}

XALLUMBubbleCompassLegendBubble::~XALLUMBubbleCompassLegendBubble() {
  if (_filterBubble) _filterBubble->LeaveEntry(*this);
  _filterBubble = nullptr;
}

void XALLUMBubbleCompassLegendBubble::FilterBubbleGone() noexcept {
  _filterBubble = nullptr;
  _orphaned = true;
  _previousEntry = nullptr;
  _nextEntry = nullptr;
}

HRESULT XALLUMBubbleCompassLegendBubble::GetLabel(XALUnicodeString& label) noexcept {
  return lumo::HostCall(E_FAIL, [&] {
    label = _label;
    return S_OK;
  });
}

// Reads a field: nothing in it can fail.
unsigned char XALLUMBubbleCompassLegendBubble::IsActive() noexcept { return _active; }
