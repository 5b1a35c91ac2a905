// Activating a legend entry: the grouping its attribute code selects, or the
// reset when the entry is active.
#include "legend/LegendActivation.h"

#include <algorithm>
#include <utility>

#include "filter/XALLUMBubbleCompassFilterBubble.h"
#include "grouping/Groupings.h"
#include "host/LUMOrvexBubble.h"
#include "legend/BubbleResults.h"
#include "legend/LegendExtension.h"
#include "legend/XALLUMBubbleCompassLegendBubble.h"
#include "registration/HostBoundary.h"

namespace {

/// What an inactive built-in entry stores and runs: the attribute it reads,
/// its value kind, the two catalog keys, and whether it groups by value.
struct BuiltinActivation {
  int code;
  const char* attributeName;
  short valueKind;
  const char* spanKey;
  const char* attributeKey;
  enum Grouping { NameRange, Date, Value, LockStatus } grouping;
};

constexpr BuiltinActivation kBuiltinActivations[] = {
    {XALLUMCodeName, "PLM_ExternalID", XALLUMValueText, "All_NameMs", "All_Name",
     BuiltinActivation::NameRange},
    {XALLUMCodeModified, "C_modified", XALLUMValueDate, "West_Modified", "West_DateModified",
     BuiltinActivation::Date},
    {XALLUMCodeCreated, "C_created", XALLUMValueDate, "West_Created", "West_DateCreated",
     BuiltinActivation::Date},
    {XALLUMCodeVersion, "V_version", XALLUMValueText, "South_VersionMs", "South_Version",
     BuiltinActivation::Value},
    {XALLUMCodeDiscipline, "V_discipline", XALLUMValueText, "South_DisciplineMs",
     "South_Discipline", BuiltinActivation::Value},
    {XALLUMCodeMaturity, "V_maturity", XALLUMValueText, "South_MaturityMs", "South_Maturity",
     BuiltinActivation::Value},
    {XALLUMCodeLock, "LOCKUSER", XALLUMValueText, "North_LockMes", "North_LockStatus",
     BuiltinActivation::LockStatus},
    {XALLUMCodeUser, "V_user", XALLUMValueText, "North_UserMes", "North_User",
     BuiltinActivation::Value},
    {XALLUMCodeOrganization, "V_organization", XALLUMValueText, "North_OrganizationMs",
     "North_Organization", BuiltinActivation::Value},
};

const BuiltinActivation* FindBuiltinActivation(int code) {
  for (const BuiltinActivation& activation : kBuiltinActivations)
    if (activation.code == code) return &activation;
  return nullptr;
}

HRESULT RunBuiltinActivation(XALLUMBubbleCompassLegendBubble& entry,
                             const BuiltinActivation& activation) {
  const XALString attributeName(activation.attributeName);
  entry.SetAttributeName(attributeName);
  entry.SetValueKind(activation.valueKind);
  lumgroup::GroupingInput input =
      FetchGroupingInput(attributeName, activation.valueKind,
                         {XALString(activation.spanKey), XALString(activation.attributeKey)});
  switch (activation.grouping) {
    case BuiltinActivation::NameRange:
      return lumgroup::GroupNameRanges(std::move(input));
    case BuiltinActivation::Date:
      return lumgroup::GroupDates(std::move(input));
    case BuiltinActivation::LockStatus:
      return lumgroup::GroupLockStatus(std::move(input));
    case BuiltinActivation::Value:
      // By distinct values, merging the records past the twelfth.
      return lumgroup::GroupValues(std::move(input), true, true);
  }
  return E_FAIL;
}

/// The custom attribute kinds that have a grouping.
enum CustomKind : int {
  kCustomNameRange = 1,
  kCustomChunks = 5,
  kCustomDate = 17,
  kCustomValues = 28,
  kCustomLockStatus = 76,
};

/// Runs the grouping of custom attribute `kind` on `input`, whose attribute
/// is set; `displayText` is the attribute's label. The entry keeps the value
/// kind the grouping sorts by.
HRESULT RunCustomGrouping(XALLUMBubbleCompassLegendBubble& entry, int kind,
                          lumgroup::GroupingInput input, const XALString& displayText) {
  const auto readAs = [&](short valueKind, lumgroup::TitleKeys titleKeys) {
    entry.SetValueKind(valueKind);
    input.valueKind = valueKind;
    input.titleKeys = std::move(titleKeys);
  };
  const XALString none("");
  switch (kind) {
    case kCustomNameRange:
      readAs(XALLUMValueText, {none, displayText});
      return lumgroup::GroupNameRanges(std::move(input));
    case kCustomChunks:
      // Consecutive chunks of the sorted results, no record table.
      readAs(XALLUMValueText, {none, displayText});
      return lumgroup::GroupValues(std::move(input), false, false);
    case kCustomDate:
      readAs(XALLUMValueDate, {none, displayText});
      return lumgroup::GroupDates(std::move(input));
    case kCustomValues:
      readAs(XALLUMValueText, {none, displayText});
      return lumgroup::GroupValues(std::move(input), true, true);
    case kCustomLockStatus:
      readAs(XALLUMValueText, {XALString("North_LockMes"), XALString("North_LockStatus")});
      return lumgroup::GroupLockStatus(std::move(input));
    default:
      return E_FAIL;  // a kind without a grouping groups nothing
  }
}

}  // namespace

HRESULT ActivateCustomAttribute(XALLUMBubbleCompassLegendBubble& entry) {
  // The one fetch of this activation: the decoration names the extension,
  // and its results are what the grouping regroups.
  lumgroup::GroupingInput input = FetchCurrentResults();
  if (!input.deco) return E_FAIL;

  XALString className;
  input.deco->GetExtensionClassName(className);
  const auto extension = MakeLegendExtension(className);
  if (!extension) return E_FAIL;

  XALListValXALString keys;
  XALListValXALUnicodeString labels;
  XALRawCollint kinds;
  XALRawCollint quadrants;
  extension->GetLegendAttributes(keys, labels, kinds, quadrants);

  // Only the positions present in all four collections describe an attribute.
  const int count = std::min({keys.Size(), labels.Size(), kinds.Size(), quadrants.Size()});
  for (int i = 1; i <= count; ++i) {
    if (entry.GetKey().Compare(keys[i]) != 0) continue;
    // The first attribute with the entry's key is the one activated.
    entry.SetAttributeName(keys[i]);
    input.attributeName = keys[i];
    const XALString displayText = labels[i].ConvertToChar();
    return RunCustomGrouping(entry, kinds[i], std::move(input), displayText);
  }
  return E_FAIL;  // no attribute of the extension has the entry's key
}

void XALLUMBubbleCompassLegendBubble::Activate() noexcept {
  lumo::HostCall([this] {
    if (_attributeCode == XALLUMCodeInert) return;
    // The legend this entry came from is gone with its filter bubble.
    if (_orphaned) return;
    _valueKind = XALLUMValueUnset;

    // The legend state this activation writes is made before anything
    // changes: once the bubble shows the new grouping, nothing may fail.
    const bool resetting = _active != 0;
    const int code = resetting ? static_cast<int>(XALLUMCodeInert) : _attributeCode;
    const XALString key = resetting ? XALString("") : _key;

    HRESULT result = E_FAIL;
    if (resetting) {
      result = ResetGrouping(*this);
    } else {
      // Negative codes other than the inert one read as large unsigned values.
      if (static_cast<unsigned int>(_attributeCode) > static_cast<unsigned int>(XALLUMCodeCustom))
        return;
      if (_attributeCode == XALLUMCodeCustom) {
        result = ActivateCustomAttribute(*this);
      } else {
        const BuiltinActivation* activation = FindBuiltinActivation(_attributeCode);
        if (!activation) return;  // a code without a grouping does nothing
        result = RunBuiltinActivation(*this, *activation);
      }
    }
    // A failed grouping or reset leaves the entry and the decoration as they
    // were.
    if (XALFailed(result)) return;

    _active = resetting ? 0 : 1;
    if (_filterBubble) {
      _filterBubble->SetActiveLegendCode(code);
      _filterBubble->SetActiveLegendKey(key);
    }
  });
}
