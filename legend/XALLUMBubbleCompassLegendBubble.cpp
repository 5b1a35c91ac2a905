// The legend entry: its label, its attribute code and its active flag.
#include "legend/XALLUMBubbleCompassLegendBubble.h"

#include <utility>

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
      _key(std::move(key)) {}

XALLUMBubbleCompassLegendBubble::~XALLUMBubbleCompassLegendBubble() { _filterBubble = nullptr; }

HRESULT XALLUMBubbleCompassLegendBubble::GetLabel(XALUnicodeString& label) noexcept {
  return lumo::HostCall(E_FAIL, [&] {
    label = _label;
    return S_OK;
  });
}

// Reads a field: nothing in it can fail.
unsigned char XALLUMBubbleCompassLegendBubble::IsActive() noexcept { return _active; }
