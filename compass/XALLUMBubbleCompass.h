// The bubble compass: finds or creates the compass view and drives it.
#pragma once

#include "host/XALPLMCompass.h"
#include "registration/Component.h"
#include "registration/OptionalHost.h"

/// The view the bubble compass creates when the window has none.
class XALLUMBubbleCompassView : public XALPLMCompass {
 public:
  using XALPLMCompass::XALPLMCompass;

 protected:
  ~XALLUMBubbleCompassView() override;
};

class XALLUMBubbleCompass : public lumo::Component<XALLUMBubbleCompass, XALBaseUnknown> {
 public:
  /// No view.
  XALLUMBubbleCompass();

  static constexpr const char* kClassName = "XALLUMBubbleCompass";
  static constexpr const char* kLateTypeName = "Null";

  // What the host calls. A failure inside (memory running out) gives E_FAIL
  // and leaves the compass, its view and the window's view as they were.
  // Once a found view has died, SetMode, Refresh, SetAnchor and SetPosition
  // give E_FAIL as before InitCompass, and InitCompass places the compass
  // again.
  virtual HRESULT InitCompass(XALVizViewer* viewer, XALCSO* currentSet) noexcept;
  virtual HRESULT SetMode(const int& mode) noexcept;
  virtual HRESULT Refresh() noexcept;
  virtual HRESULT SetAnchor(const XALRepPath& path, const XALMathPointf& point) noexcept;
  virtual HRESULT SetPosition(const int& position) noexcept;

  /// The view the compass drives, or null: before InitCompass, and once a
  /// view found on the window has been destroyed (the window dropped it).
  /// No reference given.
  XALPLMCompass* GetView() const;
  /// 1 when the view is one this compass created, 0 otherwise.
  short OwnsView() const { return _createdView ? 1 : 0; }

 private:
  /// The window's view the compass drives, borrowed without a reference. It
  /// is watched, not held: when the window drops its view and the view dies,
  /// the compass sees it gone and is without a view again.
  lumo::ViewWatch _view;
  /// The creation reference of a view this compass created; the compass hands
  /// it to the host when it goes.
  XALVar<XALPLMCompass> _createdView;

 protected:
  ~XALLUMBubbleCompass() override;
};
