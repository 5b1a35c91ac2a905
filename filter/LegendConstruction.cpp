// The legend of a compass mode: the legend extension's entries for the mode,
// then the mode's built-in entries, each labelled from a message catalog.
#include "filter/LegendConstruction.h"

#include <algorithm>
#include <initializer_list>

#include "host/LUMOrvexBubble.h"
#include "host/XALMsgCatalog.h"
#include "legend/LegendExtension.h"
#include "legend/XALLUMBubbleCompassLegendBubble.h"

namespace {

constexpr const char* kLegendCatalog = "XALLUMBubbleCompassLegendBubble";
constexpr const char* kNameCatalog = "XALOrvexSearchCompassLegendBubble";

/// One built-in legend line: its catalog key and the attribute code it runs.
struct BuiltinEntry {
  const char* key;
  int code;
};

/// Appends a new legend entry to `legend`, which then holds its only
/// reference. An entry that cannot be allocated is left out.
void AppendEntry(XALLUMBubbleCompassFilterBubble* filter, XALListValXALBaseUnknown_var& legend,
                 const XALUnicodeString& label, int code, byte active, const XALString& key) {
  auto entry =
      XALBaseUnknown_var(Make<XALLUMBubbleCompassLegendBubble>(filter, label, code, active, key));
  if (!entry) return;
  legend.Append(std::move(entry));
}

/// Appends the entries of `entries` whose catalog text is present and not
/// empty, in order. An entry is active when its code is the current one, or
/// always when `alwaysActive` is set.
void AppendBuiltinEntries(XALLUMBubbleCompassFilterBubble* filter,
                          XALListValXALBaseUnknown_var& legend, const XALMsgCatalog& catalog,
                          std::initializer_list<BuiltinEntry> entries, int currentCode,
                          bool alwaysActive = false) {
  const XALString noKey("");
  for (const BuiltinEntry& builtin : entries) {
    const XALMsg message = catalog.GetCatalogMsg(XALString(builtin.key), nullptr);
    if (message.IsEmpty()) continue;
    const XALUnicodeString label = message.BuildMessage();
    if (label.GetLengthInChar() == 0) continue;
    const byte active = (alwaysActive || builtin.code == currentCode) ? 1 : 0;
    AppendEntry(filter, legend, label, builtin.code, active, noKey);
  }
}

}  // namespace

HRESULT BuildNorthLegend(XALLUMBubbleCompassFilterBubble* filter,
                         XALListValXALBaseUnknown_var& legend, int currentAttributeCode) {
  XALMsgCatalog catalog;
  if (!catalog.LoadMsgCatalog(XALString(kLegendCatalog), nullptr, nullptr)) return S_OK;
  AppendBuiltinEntries(filter, legend, catalog,
                       {{"North_Lock", XALLUMCodeLock},
                        {"North_User", XALLUMCodeUser},
                        {"North_Organization", XALLUMCodeOrganization}},
                       currentAttributeCode);
  return S_OK;
}

HRESULT BuildSouthLegend(XALLUMBubbleCompassFilterBubble* filter,
                         XALListValXALBaseUnknown_var& legend, int currentAttributeCode) {
  XALMsgCatalog catalog;
  // Without the legend catalog the South legend stays empty, the name entry too.
  if (!catalog.LoadMsgCatalog(XALString(kLegendCatalog), nullptr, nullptr)) return S_OK;
  BuildNameLegend(filter, legend, currentAttributeCode);
  // The maturity line comes before the type line, which groups by discipline.
  AppendBuiltinEntries(filter, legend, catalog,
                       {{"South_Version", XALLUMCodeVersion},
                        {"South_Maturity", XALLUMCodeMaturity},
                        {"South_Type", XALLUMCodeDiscipline}},
                       currentAttributeCode);
  return S_OK;
}

HRESULT BuildWestLegend(XALLUMBubbleCompassFilterBubble* filter,
                        XALListValXALBaseUnknown_var& legend, int currentAttributeCode) {
  XALMsgCatalog catalog;
  if (!catalog.LoadMsgCatalog(XALString(kLegendCatalog), nullptr, nullptr)) return S_OK;
  AppendBuiltinEntries(
      filter, legend, catalog,
      {{"West_DateModified", XALLUMCodeModified}, {"West_DateCreated", XALLUMCodeCreated}},
      currentAttributeCode);
  return S_OK;
}

HRESULT BuildNoInformationLegend(XALLUMBubbleCompassFilterBubble* filter,
                                 XALListValXALBaseUnknown_var& legend,
                                 int /*currentAttributeCode*/) {
  XALMsgCatalog catalog;
  if (!catalog.LoadMsgCatalog(XALString(kLegendCatalog), nullptr, nullptr)) return S_OK;
  // The inert line is always shown active.
  AppendBuiltinEntries(filter, legend, catalog, {{"NoInformation", XALLUMCodeInert}},
                       XALLUMCodeInert, /*alwaysActive=*/true);
  return S_OK;
}

HRESULT BuildNameLegend(XALLUMBubbleCompassFilterBubble* filter,
                        XALListValXALBaseUnknown_var& legend, int currentAttributeCode) {
  XALMsgCatalog catalog;
  if (!catalog.LoadMsgCatalog(XALString(kNameCatalog), nullptr, nullptr)) return S_OK;
  AppendBuiltinEntries(filter, legend, catalog, {{"All_Name", XALLUMCodeName}},
                       currentAttributeCode);
  return S_OK;
}

HRESULT AddExtensionLegendEntries(XALLUMBubbleCompassFilterBubble* filter,
                                  const XALPLMCompassMode& mode,
                                  XALListValXALBaseUnknown_var& legend,
                                  const XALString& activeCustomKey,
                                  const XALString& extensionClassName) {
  const int m = mode.GetMode();
  if (m == 0) return E_FAIL;

  const auto extension = MakeLegendExtension(extensionClassName);
  if (!extension) return E_FAIL;

  // The label of attributes without information: the catalog's text, even an
  // empty one, when the key is there; empty otherwise.
  XALUnicodeString noInformationLabel;
  {
    XALMsgCatalog catalog;
    if (catalog.LoadMsgCatalog(XALString(kLegendCatalog), nullptr, nullptr)) {
      const XALMsg message = catalog.GetCatalogMsg(XALString("NoInformation"), nullptr);
      if (!message.IsEmpty()) noInformationLabel = message.BuildMessage();
    }
  }

  XALListValXALString keys;
  XALListValXALUnicodeString labels;
  XALRawCollint kinds;
  XALRawCollint quadrants;
  extension->GetLegendAttributes(keys, labels, kinds, quadrants);

  // Only the positions present in all four collections describe an attribute.
  const int count = std::min({keys.Size(), labels.Size(), kinds.Size(), quadrants.Size()});
  for (int i = 1; i <= count; ++i) {
    if (quadrants[i] != m) continue;
    XALUnicodeString label = labels[i];
    int code = XALLUMCodeCustom;
    byte active = keys[i].Compare(activeCustomKey) == 0 ? 1 : 0;
    if (kinds[i] == 0) {
      // No information for this attribute: an inert line, shown active.
      label = noInformationLabel;
      code = XALLUMCodeInert;
      active = 1;
    }
    // Unlike the built-in lines, an empty label still makes an entry.
    AppendEntry(filter, legend, label, code, active, keys[i]);
  }
  return E_FAIL;
}
