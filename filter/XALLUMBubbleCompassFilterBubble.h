// The compass filter of the result bubble: legends and fetcher requests.
#pragma once

#include "host/XALPLMCompass.h"
#include "registration/Component.h"

class XALLUMBubbleCompassLegendBubble;

/// Keeps no state of the bubble: every call reaches the bubble's current
/// decoration anew. It knows only which of its legend entries still live, so
/// that it can tell them when it goes.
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

  /// A legend entry that points back to this filter bubble (without a
  /// reference) enters itself when it is made and leaves when it dies; the
  /// entries still here when the filter bubble dies are told it is gone.
  /// Neither allocates.
  void EnterEntry(XALLUMBubbleCompassLegendBubble& entry) noexcept;
  void LeaveEntry(XALLUMBubbleCompassLegendBubble& entry) noexcept;

 private:
  /// The first of the live entries, linked through the entries themselves.
  XALLUMBubbleCompassLegendBubble* _firstEntry = nullptr;

 protected:
  ~XALLUMBubbleCompassFilterBubble() override;
};
