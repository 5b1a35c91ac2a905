// Legend extensions are made by class name and give the attributes
// registered for that name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/XALObjectModel.h"
#include "reference/bubble/LUMBubbleReference.h"
#include "tests/support/BubbleFixture.h"

namespace {

using lumotest::Utf8;

// One column per collection, in the order the expected values are written in. Equality compares
// whole vectors, so a missing, extra or reordered element fails.
struct Attributes {
  std::vector<std::string> keys;
  std::vector<std::string> labels;
  std::vector<int> kinds;
  std::vector<int> quadrants;
  friend bool operator==(const Attributes&, const Attributes&) = default;
};

XALVar<XALILUMBubbleLegendExtension> Instantiate(const std::string& className, HRESULT* result) {
  // Starts null, so a failed call that writes nothing gives an empty handle.
  void* out = nullptr;
  *result = XALInstantiateComponent(className.c_str(),
                                    XALILUMBubbleLegendExtension::InterfaceId(), &out);
  // The cast from void* is right only because the same interface was asked for by its id above;
  // the two must change together.
  return XALVar<XALILUMBubbleLegendExtension>::Adopt(
      static_cast<XALILUMBubbleLegendExtension*>(out));
}

/// The four collections GetLegendAttributes fills, after `preset` elements
/// that were there before (the call appends).
Attributes Read(XALILUMBubbleLegendExtension& extension, int preset = 0) {
  XALListValXALString keys;
  XALListValXALUnicodeString labels;
  XALRawCollint kinds, quadrants;
  // Fillers that differ from the registered values used here, so one read back by mistake would
  // show up.
  for (int i = 0; i < preset; ++i) {
    keys.Append(XALString("old"));
    labels.Append(XALUnicodeString("old"));
    kinds.Append(-7);
    quadrants.Append(-7);
  }
  EXPECT_EQ(extension.GetLegendAttributes(keys, labels, kinds, quadrants), S_OK);
  Attributes read;
  // The collections count from 1. With a preset of 2, places 1 and 2 hold fillers and reading
  // starts at 3; had the call cleared the lists first, two new attributes would sit at 1 and 2 and
  // nothing would be read. Each loop uses its own collection's size, so uneven lengths show as
  // well.
  for (int i = preset + 1; i <= keys.Size(); ++i) read.keys.push_back(Utf8(keys[i]));
  for (int i = preset + 1; i <= labels.Size(); ++i) read.labels.push_back(Utf8(labels[i]));
  for (int i = preset + 1; i <= kinds.Size(); ++i) read.kinds.push_back(kinds[i]);
  for (int i = preset + 1; i <= quadrants.Size(); ++i) read.quadrants.push_back(quadrants[i]);
  return read;
}

TEST(LegendExtension, MadeByClassNameWithItsOwnAttributes) {
  lumref::RegisterLegendExtension(
      "LegendTestColours",
      {{"PartColour", XALUnicodeString("Couleur"), 28, 1}, {"Weight", XALUnicodeString(""), 0, 7}});

  HRESULT result = E_FAIL;
  auto extension = Instantiate("LegendTestColours", &result);
  ASSERT_GE(result, 0);
  ASSERT_TRUE(extension);
  EXPECT_TRUE(extension->IsAKindOf("XALILUMBubbleLegendExtension"));
  // The two registered rows come back as four columns: the third values, 28 and 0, form one list
  // and the fourth, 1 and 7, another. The empty label keeps its place.
  EXPECT_EQ(Read(*extension, 2), (Attributes{{"PartColour", "Weight"},
                                             {"Couleur", ""},
                                             {28, 0},
                                             {1, 7}}));
  // Made anew for each request.
  auto again = Instantiate("LegendTestColours", &result);
  ASSERT_TRUE(again);
  // The first extension is still held, so its address cannot have been reused and a different
  // address means a different object.
  EXPECT_NE(again.get(), extension.get());
}

TEST(LegendExtension, ManyNamesEachGiveTheirOwnAttributes) {
  constexpr int kNames = 12;
  for (int i = 0; i < kNames; ++i) {
    std::string key = "Key" + std::to_string(i);
    // Each name gets its own key and a number from 0 to 4: name 7 gives Key7 and 7 % 5 = 2. Names
    // 2 and 7 share that number, so the key tells them apart.
    lumref::RegisterLegendExtension("LegendTestMany" + std::to_string(i),
                                    {{key, XALUnicodeString(key.c_str()), 5, i % 5}});
  }
  // Everything is registered before anything is made, and read back in reverse, so a registry that
  // kept only the latest entry would fail at the second name.
  for (int i = kNames - 1; i >= 0; --i) {
    SCOPED_TRACE(i);
    HRESULT result = E_FAIL;
    auto extension = Instantiate("LegendTestMany" + std::to_string(i), &result);
    ASSERT_TRUE(extension);
    std::string key = "Key" + std::to_string(i);
    EXPECT_EQ(Read(*extension), (Attributes{{key}, {key}, {5}, {i % 5}}));
  }
}

TEST(LegendExtension, RegisteringAgainReplacesTheAttributes) {
  lumref::RegisterLegendExtension("LegendTestReplaced", {{"A", XALUnicodeString("A"), 1, 2}});
  HRESULT result = E_FAIL;
  auto before = Instantiate("LegendTestReplaced", &result);
  // An empty list replaces the attributes but does not remove the name: an extension is still
  // made, and its call succeeds with nothing appended.
  lumref::RegisterLegendExtension("LegendTestReplaced", {});
  auto after = Instantiate("LegendTestReplaced", &result);
  ASSERT_TRUE(before && after);
  // An extension made earlier keeps what it was made with.
  EXPECT_EQ(Read(*before), (Attributes{{"A"}, {"A"}, {1}, {2}}));
  EXPECT_EQ(Read(*after), Attributes{});
}

TEST(LegendExtension, UnknownOrEmptyNamesMakeNothing) {
  // The empty name is registered on purpose, so its refusal below cannot be put down to a missing
  // registration.
  lumref::RegisterLegendExtension("", {{"A", XALUnicodeString("A"), 1, 1}});
  // The last name differs only in case from one the first test registers.
  for (const char* name : {"LegendTestNeverRegistered", "", "legendtestcolours"}) {
    SCOPED_TRACE(name);
    HRESULT result = S_OK;
    auto extension = Instantiate(name, &result);
    // A negative HRESULT means failure.
    EXPECT_LT(result, 0);
    EXPECT_FALSE(extension);
  }
}

TEST(LegendExtension, DoesNotAnswerForOtherBubbleInterfaces) {
  lumref::RegisterLegendExtension("LegendTestInterfaces", {});
  HRESULT result = E_FAIL;
  auto extension = Instantiate("LegendTestInterfaces", &result);
  ASSERT_TRUE(extension);
  // Asks an existing extension for another interface; the call below asks for one at creation,
  // under a name that is registered, so only the interface can be the reason for refusal.
  EXPECT_FALSE(XALVar<XALILUMBubbleQueryDeco>::Query(extension.get()));
  void* out = nullptr;
  EXPECT_LT(XALInstantiateComponent("LegendTestInterfaces", XALILUMBubbleGroup::InterfaceId(),
                                    &out),
            0);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
