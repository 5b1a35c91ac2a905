// A legend request, an activation and the next legend, on the reference bubble
// with the bundled catalogs: the legend shows what the bubble shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/legend/LegendTestSupport.h"
#include "tests/support/BubbleFixture.h"

namespace {

using lumotest::BubbleScope;

// Runs the same round trip for a version entry and a custom attribute entry: request the legend,
// find the entry, activate it, request again and activate once more. The filter is created without
// being handed the bubble, yet an activation must show both in the bubble's groups and in the next
// legend. The extension that supplies the custom attribute has to be registered, and its name
// given to the decoration, before the legend is requested.
constexpr const char* kExtension = "LumoTestRoundTripExtension";

/// 40 results R01..R40 with four versions and three suppliers.
void FillResults(BubbleScope& bubble) {
  for (int i = 1; i <= 40; ++i) {
    const std::string name = (i < 10 ? "R0" : "R") + std::to_string(i);
    // The remainders spread the results: V0 to V3 get ten each, S1 gets fourteen, S0 and S2
    // thirteen. R07, for example, has V3 and S1.
    const std::string version = "V" + std::to_string(i % 4);
    const std::string supplier = "S" + std::to_string(i % 3);
    bubble.AddResult({{"PLM_ExternalID", name.c_str()},
                      {"V_version", version.c_str()},
                      {"Supplier", supplier.c_str()}});
  }
  bubble.Commit();
}

/// The legend of `mode`, as the compass asks for it.
XALListValXALBaseUnknown_var LegendOf(XALLUMBubbleCompassFilterBubble& filter, int mode) {
  XALListValXALBaseUnknown_var handles, legend;
  XALListValXALString names;
  // An EXPECT, since the ASSERT macros need a function that returns void; after a failed check the
  // list is still returned as it stands.
  EXPECT_EQ(
      filter.GetLegend(XALPLMCompassMode(mode, 0), XALBaseUnknown_var(), handles, names, legend),
      S_OK);
  return legend;
}

/// The compass interface of the legend entry of `code` (and `key`), or null.
XALVar<XALIPLMCompassAttribute> FindEntry(const XALListValXALBaseUnknown_var& legend, int code,
                                          const char* key = "") {
  for (int i = 1; i <= legend.Size(); ++i) {
    XALLUMBubbleCompassLegendBubble* entry = lumotest::EntryOf(legend[i]);
    // The key must match even when it is empty, so code 30 is found with "" and code 50 with
    // "Supplier".
    if (entry && entry->GetAttributeCode() == code && lumotest::Utf8(entry->GetKey()) == key)
      return XALVar<XALIPLMCompassAttribute>::Query(legend[i].get());
  }
  return nullptr;
}

/// The codes and keys of the active entries of `legend`.
std::vector<std::string> ActiveEntries(const XALListValXALBaseUnknown_var& legend) {
  std::vector<std::string> active;
  // Code and key are joined without a separator, giving "30" or "50Supplier", the form in which
  // the test builds its expected value.
  for (const lumotest::LegendLine& line : lumotest::ReadLegend(legend))
    if (line.active) active.push_back(std::to_string(line.code) + line.key);
  return active;
}

std::vector<std::string> FirstFifteen() {
  std::vector<std::string> names;
  for (int i = 1; i <= 15; ++i) names.push_back((i < 10 ? "R0" : "R") + std::to_string(i));
  return names;
}

TEST(LegendRoundTrip, ActivatingShowsTheEntryActiveAndActivatingAgainResets) {
  const struct {
    const char* what;
    int mode;
    int code;
    const char* key;
  } cases[] = {
      {"version", 2, 30, ""},
      {"custom attribute", 1, 50, "Supplier"},
  };
  lumref::RegisterLegendExtension(kExtension, {{"Supplier", XALUnicodeString("Supplier"), 28, 1}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BubbleScope bubble;
    FillResults(bubble);
    bubble.Deco().SetExtensionClassName(XALString(kExtension));
    auto filter = lumotest::MakeFilterBubble();
    ASSERT_TRUE(filter);

    XALListValXALBaseUnknown_var legend = LegendOf(*filter, c.mode);
    EXPECT_TRUE(ActiveEntries(legend).empty());
    XALVar<XALIPLMCompassAttribute> entry = FindEntry(legend, c.code, c.key);
    ASSERT_TRUE(entry);
    entry->Activate();
    EXPECT_EQ(entry->IsActive(), 1);
    EXPECT_FALSE(bubble.GroupTitles().empty());
    entry = nullptr;

    legend = LegendOf(*filter, c.mode);
    EXPECT_EQ(ActiveEntries(legend), std::vector<std::string>{std::to_string(c.code) + c.key});
    entry = FindEntry(legend, c.code, c.key);
    ASSERT_TRUE(entry);
    // The second activation goes through an entry of the new legend, which must know that its
    // grouping is active and so undo it.
    entry->Activate();
    EXPECT_EQ(entry->IsActive(), 0);
    entry = nullptr;

    EXPECT_TRUE(bubble.GroupTitles().empty());
    // With the grouping undone, the bubble shows the first 15 of its 40 results again.
    EXPECT_EQ(bubble.ShownMembers(), FirstFifteen());
    EXPECT_EQ(bubble.Deco().CurrentAttributeCode(), -1);
    EXPECT_EQ(lumotest::Utf8(bubble.Deco().ActiveCustomKey()), "");
    EXPECT_TRUE(ActiveEntries(LegendOf(*filter, c.mode)).empty());
  }
}

}  // namespace
