// The bubble compass: finds or creates the compass view and drives it.
#pragma once

#include "host/XALPLMCompass.h"

/// The view the bubble compass creates when the window has none.
class XALLUMBubbleCompassView : public XALPLMCompass {
 public:
  using XALPLMCompass::XALPLMCompass;
  ~XALLUMBubbleCompassView() override;
};

class XALLUMBubbleCompass : public XALBaseUnknown {
 public:
  /// No view; owns-view flag 0.
  XALLUMBubbleCompass();
  ~XALLUMBubbleCompass() override;

  const XALMetaClass* GetMetaObject() const override;
  const char* IsA() const override;
  int IsAKindOf(const char* className) const override;
  static const XALMetaClass* MetaObject();

  virtual HRESULT InitCompass(XALVizViewer* viewer, XALCSO* currentSet);
  virtual HRESULT SetMode(const int& mode);
  virtual HRESULT Refresh();
  virtual HRESULT SetAnchor(const XALRepPath& path, const XALMathPointf& point);
  virtual HRESULT SetPosition(const int& position);

  XALPLMCompass* GetView() const { return _view; }
  short OwnsView() const { return _ownsView; }

 private:
  /// No reference is counted on the view.
  XALPLMCompass* _view = nullptr;
  short _ownsView = 0;
};
