// The compass model: follows the host's current set of objects.
#pragma once

#include "host/XALPLMCompass.h"
#include "registration/Component.h"

class XALLUMBubbleCompassModel
    : public lumo::Component<XALLUMBubbleCompassModel, XALPLMCompassModel> {
 public:
  /// Keeps one reference on `currentSet` (may be null) and subscribes to its
  /// change notification; the base keeps its own reference on `filter`.
  XALLUMBubbleCompassModel(XALCSO* currentSet, const XALBaseUnknown_var& filter);

  static constexpr const char* kClassName = "XALLUMBubbleCompassModel";

  /// Appends the set's objects, one reference each, below the host's limit.
  /// Runs out of memory with E_FAIL; every object appended until then still
  /// carries its reference.
  HRESULT GetSelectedObjects(XALRawCollPV& objects) noexcept override;

  /// The selection callback: tells the host model that the set changed.
  void OnCurrentSetChanged(XALNotification* notification, void* clientDatum) noexcept;

  int GetCallbackId() const { return _callbackId; }

 private:
  XALVar<XALCSO> _currentSet;
  int _callbackId = 0;

 protected:
  ~XALLUMBubbleCompassModel() override;
};
