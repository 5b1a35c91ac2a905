// Result objects: their attributes, the read counter, and objects without
// attributes.
#include <gtest/gtest.h>

#include "reference/bubble/LUMBubbleReference.h"
#include "tests/support/BubbleFixture.h"

namespace {

using lumotest::Utf8;

// Sets, replaces and removes attributes directly on the object, then reads them through the
// attribute interface, where a missing name must give E_FAIL and leave the caller's text alone.
TEST(ResultObject, GivesPresentAttributesAndLeavesTheTextOfMissingOnes) {
  auto object = XALVar<lumref::ResultObject>::Adopt(lumotest::CountedResultObject::Create());
  ASSERT_TRUE(object);
  object->SetAttribute("PLM_ExternalID", XALUnicodeString("Bolt-M8"));
  object->SetAttribute("C_modified", XALUnicodeString("1700000000"));
  object->SetAttribute("V_version", XALUnicodeString(""));
  object->SetAttribute("V_version", XALUnicodeString("B"));  // replaces
  object->SetAttribute("V_user", XALUnicodeString("ana"));
  object->RemoveAttribute("V_user");
  // Removing a name that was never set must do no harm to the attributes that are there.
  object->RemoveAttribute("never there");

  auto attributes = XALVar<XALILUMBubbleResultAttributes>::Query(object.get());
  ASSERT_TRUE(attributes);
  // The lower-case "plm_externalid" row shows that names are matched by case, and "V_user" that a
  // removed attribute counts as missing.
  struct Case {
    const char* name;
    HRESULT result;
    const char* text;  // after a preset of "preset"
  } cases[] = {
      {"PLM_ExternalID", S_OK, "Bolt-M8"}, {"C_modified", S_OK, "1700000000"},
      {"V_version", S_OK, "B"},            {"V_user", E_FAIL, "preset"},
      {"plm_externalid", E_FAIL, "preset"}, {"", E_FAIL, "preset"},
  };
  // Starts the counter at zero, so the six rows account for exactly the six reads expected below.
  lumotest::ResetResultReads();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh preset for each row keeps a value found earlier from passing as untouched text.
    XALUnicodeString text("preset");
    EXPECT_EQ(attributes->GetAttributeValue(XALString(c.name), text), c.result);
    EXPECT_EQ(Utf8(text), c.text);
  }
  // Every read counts, found or not; the direct accessors do not.
  EXPECT_EQ(lumotest::ResultReads(), 6);
  EXPECT_EQ(object->DisplayName(), "Bolt-M8");
  // The direct accessor gives empty text for a missing name, unlike the interface, which reports a
  // failure.
  EXPECT_EQ(Utf8(object->Attribute("V_user")), "");
  EXPECT_EQ(lumotest::ResultReads(), 6);
}

TEST(ResultObject, OpaqueObjectGivesNoAttributes) {
  auto opaque = XALBaseUnknown_var::Adopt(lumref::OpaqueObject::Create());
  ASSERT_TRUE(opaque);
  // Querying for an interface the object lacks gives a null handle, which is how callers tell such
  // results apart.
  EXPECT_FALSE(XALVar<XALILUMBubbleResultAttributes>::Query(opaque.get()));
  // It still answers for its component handle.
  EXPECT_EQ(XALBaseUnknown_var::Query(opaque.get()).get(), opaque.get());
}

}  // namespace
