/// @file
/// The bubble compass's interface, as the host and its callers see it.
#pragma once

#include "host/XALPLMCompass.h"

/// {0D586DD3-3ADD-4137-BB9A-2B64499E13A2}
inline constexpr IID IID_XALILUMBubbleCompass = {
    0x0D586DD3, 0x3ADD, 0x4137, {0xBB, 0x9A, 0x2B, 0x64, 0x49, 0x9E, 0x13, 0xA2}};

/// Puts the legend compass on screen and forwards requests to its view.
class XALILUMBubbleCompass : public IUnknown {
 public:
  static const IID& InterfaceId() { return IID_XALILUMBubbleCompass; }

  virtual HRESULT InitCompass(XALVizViewer* viewer, XALCSO* currentSet) = 0;
  virtual HRESULT SetMode(const int& mode) = 0;
  virtual HRESULT Refresh() = 0;
  virtual HRESULT SetAnchor(const XALRepPath& path, const XALMathPointf& point) = 0;
  virtual HRESULT SetPosition(const int& position) = 0;

 protected:
  ~XALILUMBubbleCompass() = default;
};
