// One line of a compass legend: a label, the attribute it groups by and
// whether that grouping is the one the bubble shows.
#pragma once

#include "grouping/ValueKind.h"
#include "host/XALPLMCompass.h"
#include "registration/Component.h"

class XALLUMBubbleCompassFilterBubble;

/// Attribute codes of legend entries.
enum XALLUMAttributeCode : int {
  XALLUMCodeInert = -1,
  XALLUMCodeName = 0,
  XALLUMCodeModified = 1,
  XALLUMCodeCreated = 2,
  XALLUMCodeVersion = 30,
  XALLUMCodeDiscipline = 31,
  XALLUMCodeMaturity = 32,
  XALLUMCodeLock = 40,
  XALLUMCodeUser = 41,
  XALLUMCodeOrganization = 42,
  XALLUMCodeCustom = 50,
};

class XALLUMBubbleCompassLegendBubble
    : public lumo::Component<XALLUMBubbleCompassLegendBubble, XALIPLMCompassAttribute> {
 public:
  /// Copies `label`; keeps `filter` without a reference (and enters itself
  /// in it, so that it learns when the filter bubble dies).
  XALLUMBubbleCompassLegendBubble(XALLUMBubbleCompassFilterBubble* filter,
                                  const XALUnicodeString& label, int attributeCode, byte active,
                                  XALString key);

  static constexpr const char* kClassName = "XALLUMBubbleCompassLegendBubble";

  // What the host calls. A failure inside (memory running out) gives E_FAIL
  // and changes nothing: an activation that fails leaves the bubble, the
  // entry and the legend state as they were.
  HRESULT GetLabel(XALUnicodeString& label) noexcept override;
  /// Regroups the bubble by the entry's attribute, or resets it when the
  /// entry is active. Once the filter bubble that built the entry has died,
  /// it does nothing: the entry belongs to a legend that is gone, and a
  /// grouping it made could not be recorded in the decoration.
  void Activate() noexcept override;
  unsigned char IsActive() noexcept override;

  int GetAttributeCode() const { return _attributeCode; }
  const XALString& GetKey() const { return _key; }
  const XALString& GetAttributeName() const { return _attributeName; }
  short GetValueKind() const { return _valueKind; }
  /// The filter bubble that built the entry while it lives; null for an
  /// entry made without one and once it has died.
  XALLUMBubbleCompassFilterBubble* GetFilterBubble() const { return _filterBubble; }
  /// Non-zero once the filter bubble that built the entry has died.
  bool IsOrphaned() const { return _orphaned; }
  /// Stores what the next grouping reads (the activation sets these).
  void SetAttributeName(const XALString& name) { _attributeName = name; }
  void SetValueKind(short kind) { _valueKind = kind; }

 private:
  XALUnicodeString _label;
  int _attributeCode;
  byte _active;
  XALLUMBubbleCompassFilterBubble* _filterBubble;
  XALString _key;
  XALString _attributeName;
  short _valueKind = XALLUMValueUnset;
  /// Set when the filter bubble dies before the entry.
  bool _orphaned = false;
  /// The neighbours among the filter bubble's live entries.
  XALLUMBubbleCompassLegendBubble* _previousEntry = nullptr;
  XALLUMBubbleCompassLegendBubble* _nextEntry = nullptr;

  friend class XALLUMBubbleCompassFilterBubble;
  /// Called by the dying filter bubble: the back-pointer is cleared.
  void FilterBubbleGone() noexcept;

 protected:
  ~XALLUMBubbleCompassLegendBubble() override;
};
