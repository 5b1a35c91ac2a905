/// @file
/// The bubble compass's interface, as the host and its callers see it.
#pragma once

#include "host/XALPLMCompass.h"

/// The interface identifier of XALILUMBubbleCompass,
/// {0D586DD3-3ADD-4137-BB9A-2B64499E13A2}.
inline constexpr IID IID_XALILUMBubbleCompass = {
    0x0D586DD3, 0x3ADD, 0x4137, {0xBB, 0x9A, 0x2B, 0x64, 0x49, 0x9E, 0x13, 0xA2}};

/// Puts the legend compass on screen and forwards requests to its view.
class XALILUMBubbleCompass : public IUnknown {
 public:
  /// @return IID_XALILUMBubbleCompass.
  static const IID& InterfaceId() { return IID_XALILUMBubbleCompass; }

  /// Puts the compass on screen: takes the current window's compass view
  /// (or creates one on `viewer` when there is none) and anchors on it a new
  /// compass model built on a new filter bubble; makes the view visible and
  /// sets position 1. A later call does nothing.
  /// @param viewer the viewer a view of its own is made on.
  /// @param currentSet the current set of objects the model follows, or null.
  /// @return S_OK; E_FAIL when memory runs out (nothing is taken or made, a
  ///         later call tries again).
  virtual HRESULT InitCompass(XALVizViewer* viewer, XALCSO* currentSet) = 0;
  /// Shows a quadrant.
  /// @param mode 1 North, 2 South, 3, 4 West.
  /// @return S_OK; E_FAIL before InitCompass gave a view.
  virtual HRESULT SetMode(const int& mode) = 0;
  /// Asks the view to be redrawn.
  /// @return S_OK; E_FAIL before InitCompass gave a view.
  virtual HRESULT Refresh() = 0;
  /// Anchors the view on a representation.
  /// @param path the representation's path.
  /// @param point where on it.
  /// @return the view's own result; E_FAIL before InitCompass gave a view.
  virtual HRESULT SetAnchor(const XALRepPath& path, const XALMathPointf& point) = 0;
  /// Places the view.
  /// @param position an XALPLMCompass::Position.
  /// @return S_OK; E_FAIL before InitCompass gave a view.
  virtual HRESULT SetPosition(const int& position) = 0;

 protected:
  /// Not public: only the last Release destroys the compass.
  ~XALILUMBubbleCompass() = default;
};
