// The compass filter of the result bubble: legends and fetcher requests.
#pragma once

#include "host/XALPLMCompass.h"
#include "registration/Component.h"

/// Keeps no state: every call reaches the bubble's current decoration anew.
class XALLUMBubbleCompassFilterBubble
    : public lumo::Component<XALLUMBubbleCompassFilterBubble, XALIPLMCompassFilter2> {
 public:
  XALLUMBubbleCompassFilterBubble();

  static constexpr const char* kClassName = "XALLUMBubbleCompassFilterBubble";

  /// Empties the three lists and fills `legend` with the mode's entries.
  HRESULT GetLegend(const XALPLMCompassMode& mode, const XALBaseUnknown_var& scope,
                    XALListValXALBaseUnknown_var& handles, XALListValXALString& names,
                    XALListValXALBaseUnknown_var& legend) override;
  /// The four-list form: empties both lists; gives no legend entry.
  virtual HRESULT GetLegend(const XALPLMCompassMode& mode, const XALBaseUnknown_var& scope,
                            XALListValXALBaseUnknown_var& handles, XALListValXALString& names);
  virtual void FetcherOperation1();
  virtual void FetcherOperation2();
  virtual void FetcherOperation3();
  virtual void FetcherOperation4();
  virtual void FetcherOperation5(int value);
  virtual int FetcherOperation6();
  virtual int FetcherOperation7();
  virtual int FetcherOperation8();
  virtual void FetcherOperation9();

  /// Record the active entry in the current decoration.
  HRESULT SetActiveLegendCode(int code);
  HRESULT SetActiveLegendKey(const XALString& key);

 protected:
  ~XALLUMBubbleCompassFilterBubble() override;
};
