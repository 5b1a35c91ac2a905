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

  // What the host calls. A failure inside (memory running out) gives E_FAIL,
  // 0 or nothing done; it leaves the decoration as it was.

  /// Empties the three lists and fills `legend` with the mode's entries.
  HRESULT GetLegend(const XALPLMCompassMode& mode, const XALBaseUnknown_var& scope,
                    XALListValXALBaseUnknown_var& handles, XALListValXALString& names,
                    XALListValXALBaseUnknown_var& legend) noexcept override;
  /// The four-list form: empties both lists; gives no legend entry.
  virtual HRESULT GetLegend(const XALPLMCompassMode& mode, const XALBaseUnknown_var& scope,
                            XALListValXALBaseUnknown_var& handles,
                            XALListValXALString& names) noexcept;
  virtual void FetcherOperation1() noexcept;
  virtual void FetcherOperation2() noexcept;
  virtual void FetcherOperation3() noexcept;
  virtual void FetcherOperation4() noexcept;
  virtual void FetcherOperation5(int value) noexcept;
  virtual int FetcherOperation6() noexcept;
  virtual int FetcherOperation7() noexcept;
  virtual int FetcherOperation8() noexcept;
  virtual void FetcherOperation9() noexcept;

  /// Record the active entry in the current decoration.
  HRESULT SetActiveLegendCode(int code);
  HRESULT SetActiveLegendKey(const XALString& key);

 protected:
  ~XALLUMBubbleCompassFilterBubble() override;
};
