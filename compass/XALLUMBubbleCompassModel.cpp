// The compass model: follows the host's current set of objects.
#include "compass/XALLUMBubbleCompassModel.h"

XALLUMBubbleCompassModel::XALLUMBubbleCompassModel(XALCSO* currentSet,
                                                   const XALBaseUnknown_var& filter)
    : Component(filter), _currentSet(currentSet) {
  if (!_currentSet) return;
  _callbackId = AddCallback(_currentSet.get(), XALCSOChangeNotification::ClassName(),
                            static_cast<XALEventSubscriber::CallbackMethod>(
                                &XALLUMBubbleCompassModel::OnCurrentSetChanged),
                            nullptr);
}

XALLUMBubbleCompassModel::~XALLUMBubbleCompassModel() {
  // The subscription goes before the set it names is released.
  if (_callbackId != 0) {
    if (_currentSet) RemoveCallback(_currentSet.get(), _callbackId);
    _callbackId = 0;
  }
  _currentSet = nullptr;
}

HRESULT XALLUMBubbleCompassModel::GetSelectedObjects(XALRawCollPV& objects) {
  if (!_currentSet) return E_FAIL;
  const int size = _currentSet->GetSize();
  // A selection as large as the host's limit is refused as a whole.
  if (size >= XALGetMaxSelectionMove()) return E_FAIL;
  for (int i = 1; i <= size; ++i) {
    XALBaseUnknown* element = _currentSet->GetElement(i);
    if (!element) continue;
    // The collection hands its pointers to the caller, one reference each.
    objects.Append(XALBaseUnknown_var(element).Detach());
  }
  return S_OK;
}

void XALLUMBubbleCompassModel::OnCurrentSetChanged(XALNotification*, void*) {
  OnSelectionChanged();
}
