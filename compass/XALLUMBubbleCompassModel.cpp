// The compass model: follows the host's current set of objects.
#include "compass/XALLUMBubbleCompassModel.h"

#include "registration/HostBoundary.h"

XALLUMBubbleCompassModel::XALLUMBubbleCompassModel(XALCSO* currentSet,
                                                   const XALBaseUnknown_var& filter)
    : Component(filter), _currentSet(currentSet) {
  if (!_currentSet) return;
  // The host's callback type has no noexcept: the method is taken as one.
  using Callback = void (XALLUMBubbleCompassModel::*)(XALNotification*, void*);
  const Callback callback = &XALLUMBubbleCompassModel::OnCurrentSetChanged;
  _callbackId = AddCallback(_currentSet.get(), XALCSOChangeNotification::ClassName(),
                            static_cast<XALEventSubscriber::CallbackMethod>(callback), nullptr);
}

XALLUMBubbleCompassModel::~XALLUMBubbleCompassModel() {
  // The subscription goes before the set it names is released.
  if (_callbackId != 0) {
    if (_currentSet) RemoveCallback(_currentSet.get(), _callbackId);
    _callbackId = 0;
  }
  _currentSet = nullptr;
}

HRESULT XALLUMBubbleCompassModel::GetSelectedObjects(XALRawCollPV& objects) noexcept {
  return lumo::HostCall(E_FAIL, [&] {
    if (!_currentSet) return E_FAIL;
    const int size = _currentSet->GetSize();
    // A selection as large as the host's limit is refused as a whole.
    if (size >= XALGetMaxSelectionMove()) return E_FAIL;
    for (int i = 1; i <= size; ++i) {
      XALBaseUnknown* element = _currentSet->GetElement(i);
      if (!element) continue;
      // The collection hands its pointers to the caller, one reference
      // each: the reference leaves the handle only once the pointer is in.
      XALBaseUnknown_var held(element);
      objects.Append(held.get());
      static_cast<void>(held.Detach());
    }
    return S_OK;
  });
}

void XALLUMBubbleCompassModel::OnCurrentSetChanged(XALNotification*, void*) noexcept {
  lumo::HostCall([this] { OnSelectionChanged(); });
}
