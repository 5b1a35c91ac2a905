// What the grouping tests share: a catalog with known texts, a bubble with a
// real decoration, and a legend entry set up as its activation would.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/XALVar.h"
#include "legend/XALLUMBubbleCompassLegendBubble.h"
#include "tests/support/BubbleFixture.h"
#include "tests/support/CatalogFixture.h"

namespace lumotest {

/// The groupings' catalog as the tests write it.
inline const char* const kGroupingCatalogName = "XALLUMBubbleCompassLegendBubble";

/// Texts of every key the groupings read (names ranges A-C and D-F).
inline std::string GroupingCatalogText() {
  return R"(# Texts of the grouping tests.
EmptyString = (empty)
South_Version = Version
South_VersionMs = "Versions {1} to "
North_LockStatus = Lock
North_LockMes = "Locks {1} to "
North_Lock_No = Not locked
West_DateModified = Modified
West_Modified = Modification dates
West_DateModified1 = Last hour
West_DateModified2 = Last day
West_DateModified3 = Last week
West_DateModified4 = Last 30 days
West_DateModified5 = Older
CreatedDateModified1 = {1}: last hour
CreatedDateModified2 = {1}: last day
CreatedDateModified3 = {1}: last week
CreatedDateModified4 = {1}: last 30 days
CreatedDateModified5 = {1}: older
All_Name = Name
All_NameMs = "Names {1} to "
Group = Grouped by {1}
GroupByName_NameMs = "Name "
GroupByName.Size = 2
GroupByName.Limit_Start_1 = A
GroupByName.Limit_End_1 = C
GroupByName.Limit_Start_2 = D
GroupByName.Limit_End_2 = F
GroupByName.Limit_Other = Other
)";
}

/// The text above without the lines of `removed`, followed by `added`.
inline std::string EditedCatalogText(const std::vector<std::string>& removed,
                                     const std::string& added = "") {
  const std::string text = GroupingCatalogText();
  std::string result;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const std::string key = line.substr(0, line.find(' '));
    bool keep = true;
    for (const std::string& r : removed) keep = keep && key != r;
    if (keep) result += line + "\n";
    start = end + 1;
  }
  return result + added;
}

/// A legend entry with `attributeName` and `valueKind` stored, as the
/// activation leaves it before calling a grouping.
inline XALVar<XALLUMBubbleCompassLegendBubble> MakeEntry(const char* attributeName,
                                                         short valueKind) {
  auto entry =
      Make<XALLUMBubbleCompassLegendBubble>(nullptr, XALUnicodeString("entry"), 0, 0, XALString());
  if (!entry) {
    ADD_FAILURE() << "the legend entry could not be allocated";
    return entry;
  }
  entry->SetAttributeName(XALString(attributeName));
  entry->SetValueKind(valueKind);
  return entry;
}

/// A bubble, the catalog above and an entry for one attribute; each test adds
/// its results and commits them.
class GroupingTest : public testing::Test {
 protected:
  GroupingTest() { catalogs.Write(kGroupingCatalogName, GroupingCatalogText()); }

  /// Adds one result whose `attr` is `value` (and whose name is `name`, when
  /// given).
  void Add(const char* attr, const std::string& value, const std::string& name = "") {
    if (name.empty())
      bubble.AddResult({{attr, value.c_str()}});
    else
      bubble.AddResult({{attr, value.c_str()}, {"PLM_ExternalID", name.c_str()}});
  }
  void AddAll(const char* attr, const std::vector<std::string>& values) {
    for (const std::string& value : values) Add(attr, value);
  }

  TempCatalog catalogs;
  BubbleScope bubble;
};

}  // namespace lumotest
