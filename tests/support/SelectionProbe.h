// Selection elements and a selection set that show what a compass model does
// with the current set of objects.
#pragma once

#include "host/XALPLMCompass.h"

namespace lumotest {

/// A component that counts the references it is given: a selection element
/// whose count shows when the compass model asks for the selection.
class CountingElement : public XALBaseUnknown {
 public:
  ULONG AddRef() override {
    ++_addRefs;
    return XALBaseUnknown::AddRef();
  }
  int AddRefs() const { return _addRefs; }

 private:
  int _addRefs = 0;

 protected:
  ~CountingElement() override = default;
};

/// A set of objects that, once armed, publishes a change from inside the
/// release that takes it from two references to one (the model's release),
/// and records whether a subscriber still asked for the objects then.
class ProbeSet : public XALCSO {
 public:
  void Arm(CountingElement* element) { _watched = element; }
  bool ReleasedWhileArmed() const { return _releasedWhileArmed; }
  bool NotifiedDuringRelease() const { return _notifiedDuringRelease; }

  /// Publishes a change; true when a subscriber asked for the objects (and so
  /// gave `element` a reference).
  bool PublishAndWatch(CountingElement* element) {
    const int before = element->AddRefs();
    AddElement(nullptr);
    return element->AddRefs() != before;
  }

  ULONG Release() override {
    if (_watched && GetRefCount() == 2) {
      _releasedWhileArmed = true;
      _notifiedDuringRelease = PublishAndWatch(_watched);
      _watched = nullptr;
    }
    return XALCSO::Release();
  }

 private:
  CountingElement* _watched = nullptr;
  bool _releasedWhileArmed = false;
  bool _notifiedDuringRelease = false;

 protected:
  ~ProbeSet() override = default;
};

}  // namespace lumotest
