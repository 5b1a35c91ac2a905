// Helpers of the legend and filter tests: making entries and filter bubbles,
// reading a legend back, and a legend extension whose four collections can
// differ in length.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "filter/XALLUMBubbleCompassFilterBubble.h"
#include "host/LUMOrvexBubble.h"
#include "legend/XALLUMBubbleCompassLegendBubble.h"
#include "tests/support/BubbleFixture.h"

namespace lumotest {

inline XALVar<XALLUMBubbleCompassFilterBubble> MakeFilterBubble() {
  auto filter = Make<XALLUMBubbleCompassFilterBubble>();
  if (!filter) ADD_FAILURE() << "the filter bubble could not be allocated";
  return filter;
}

inline XALVar<XALLUMBubbleCompassLegendBubble> MakeLegendEntry(
    XALLUMBubbleCompassFilterBubble* filter, int code, byte active, const char* key = "",
    const char* label = "label") {
  auto entry = Make<XALLUMBubbleCompassLegendBubble>(filter, XALUnicodeString(label), code, active,
                                                     XALString(key));
  if (!entry) ADD_FAILURE() << "the legend entry could not be allocated";
  return entry;
}

/// The legend entry behind a handle of a legend list, or null.
inline XALLUMBubbleCompassLegendBubble* EntryOf(const XALBaseUnknown_var& handle) {
  return dynamic_cast<XALLUMBubbleCompassLegendBubble*>(handle.get());
}

/// One line of a legend as the compass shows it.
struct LegendLine {
  std::string label;
  int code;
  int active;
  std::string key;

  friend bool operator==(const LegendLine&, const LegendLine&) = default;
  friend void PrintTo(const LegendLine& line, std::ostream* out) {
    *out << "{\"" << line.label << "\", " << line.code << ", active " << line.active << ", key \""
         << line.key << "\"}";
  }
};

/// Reads each entry of `legend` through its compass interface.
inline std::vector<LegendLine> ReadLegend(const XALListValXALBaseUnknown_var& legend) {
  std::vector<LegendLine> lines;
  for (int i = 1; i <= legend.Size(); ++i) {
    XALLUMBubbleCompassLegendBubble* entry = EntryOf(legend[i]);
    if (!entry) {
      ADD_FAILURE() << "legend position " << i << " is not a legend entry";
      continue;
    }
    XALUnicodeString label("stale");
    EXPECT_EQ(entry->GetLabel(label), S_OK);
    lines.push_back(
        {Utf8(label), entry->GetAttributeCode(), entry->IsActive(), Utf8(entry->GetKey())});
  }
  return lines;
}

/// A legend extension that gives four collections exactly as configured,
/// whatever their lengths. Made by the class name kUnevenExtensionName.
class UnevenLegendExtension : public XALILUMBubbleLegendExtension {
 public:
  struct Collections {
    std::vector<std::string> keys;
    std::vector<std::string> labels;
    std::vector<int> kinds;
    std::vector<int> quadrants;
  };

  static constexpr const char* kClassName = "LumoTestUnevenLegendExtension";

  /// Makes the class creatable by name (once) and sets what it gives.
  static void Configure(Collections collections) {
    static const bool registered = [] {
      XALFillDictionary::RegisterFunctionCreation(kClassName, &Create);
      return true;
    }();
    (void)registered;
    Configured() = std::move(collections);
  }

  const XALMetaClass* GetMetaObject() const override {
    return XALILUMBubbleLegendExtension::MetaObject();
  }

  HRESULT GetLegendAttributes(XALListValXALString& keys, XALListValXALUnicodeString& labels,
                              XALRawCollint& kinds, XALRawCollint& quadrants) override {
    const Collections& c = Configured();
    for (const std::string& key : c.keys) keys.Append(XALString(key.c_str()));
    for (const std::string& label : c.labels) labels.Append(XALUnicodeString(label.c_str()));
    for (int kind : c.kinds) kinds.Append(kind);
    for (int quadrant : c.quadrants) quadrants.Append(quadrant);
    return S_OK;
  }

 private:
  static XALBaseUnknown* Create() { return new UnevenLegendExtension(); }
  static Collections& Configured() {
    static Collections collections;
    return collections;
  }

 protected:
  ~UnevenLegendExtension() override = default;
};

}  // namespace lumotest
