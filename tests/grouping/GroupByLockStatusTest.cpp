// Grouping by lock user on the reference bubble: the unlocked objects first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grouping/Groupings.h"
#include "grouping/ResultSort.h"
#include "tests/grouping/GroupingFixture.h"

namespace {

using Strings = std::vector<std::string>;
using Members = std::vector<Strings>;

constexpr const char* kAttr = "LOCKUSER";

class GroupByLockStatusTest : public lumotest::GroupingTest {
 protected:
  // Runs the grouping on whichever bubble is current, since the call names none. The sort needs
  // its context while it compares, so a context still set afterwards would reach into the next
  // sort. The check also covers the runs that end in E_FAIL.
  HRESULT Group() {
    auto entry = lumotest::MakeEntry(kAttr, XALLUMValueText);
    const HRESULT result = GroupByLockStatus(*entry, kAttr, "North_LockMes", "North_LockStatus");
    EXPECT_EQ(lumgroup::SortContext(), nullptr);
    return result;
  }
  // Results named after their position, locked by the given users.
  void Commit(const Strings& users) {
    int i = 0;
    // Users are numbered from P1 in the order given, so an expected member list shows which
    // positions ended up in a group.
    for (const std::string& user : users) Add(kAttr, user, "P" + std::to_string(++i));
    bubble.Commit();
  }
};

// The zero before one-digit numbers keeps text order equal to number order: without it user10
// would sort ahead of user2.
Strings Users(int count) {
  Strings users;
  for (int i = 1; i <= count; ++i)
    users.push_back("user" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  return users;
}

TEST_F(GroupByLockStatusTest, UnlockedObjectsComeFirstUnderTheirOwnTitle) {
  struct Case {
    const char* name;
    Strings users;
    Strings titles;
    Members members;  // by name, checked when not empty
  };
  Strings twelveUsers;
  // Eleven users keep a title of their own, because the record for the unlocked objects takes the
  // first of the twelve places. The twelfth user is then already past the limit and is merged,
  // even when alone: "Locks user12 to user12".
  for (const std::string& user : Users(11)) twelveUsers.push_back("Lock: " + user);
  Strings thirteenUsers = twelveUsers;
  twelveUsers.push_back("Locks user12 to user12");
  thirteenUsers.push_back("Locks user12 to user13");
  const Case cases[] = {
      {"every object unlocked", {"", "", ""}, {"Not locked"}, {{"P1", "P2", "P3"}}},
      {"unlocked and two users",
       {"zoe", "", "adam", "zoe", ""},
       {"Not locked", "Lock: adam", "Lock: zoe"},
       {{"P2", "P5"}, {"P3"}, {"P1", "P4"}}},
      {"nothing unlocked", {"bob", "Alice"}, {"Lock: Alice", "Lock: bob"}, {}},
      // The reserved record counts for the merge although it stays empty.
      {"12 users, nothing unlocked", Users(12), twelveUsers, {}},
      {"13 users, nothing unlocked", Users(13), thirteenUsers, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lumotest::BubbleScope scope;
    // Set before grouping, so that the last check of the loop can tell whether the caption was
    // overwritten.
    scope.Deco().SetTitle(XALUnicodeString("Search results"));
    int i = 0;
    for (const std::string& user : c.users) {
      const std::string name = "P" + std::to_string(++i);
      scope.AddResult({{kAttr, user.c_str()}, {"PLM_ExternalID", name.c_str()}});
    }
    scope.Commit();
    ASSERT_EQ(Group(), S_OK);
    EXPECT_EQ(scope.GroupTitles(), c.titles);
    if (!c.members.empty()) {
      EXPECT_EQ(scope.GroupMembers(), c.members);
    }
    // The decoration's own caption is never the lock grouping's business.
    EXPECT_EQ(lumotest::Utf8(scope.Deco().Title()), "Search results");
  }
}

TEST_F(GroupByLockStatusTest, WithoutTheNotLockedTextTheGroupKeepsItsTitle) {
  // With this key taken out of the catalog, the unlocked objects still come first, but under the
  // title that an empty user gives.
  catalogs.Write(lumotest::kGroupingCatalogName, lumotest::EditedCatalogText({"North_Lock_No"}));
  Commit({"", "kim"});
  ASSERT_EQ(Group(), S_OK);
  EXPECT_EQ(bubble.GroupTitles(), (Strings{"Lock: (empty)", "Lock: kim"}));
}

TEST_F(GroupByLockStatusTest, NothingToGroupLeavesTheBubbleAsItWas) {
  Commit({"", "kim"});
  ASSERT_EQ(Group(), S_OK);
  const Strings before = bubble.GroupTitles();
  for (bool refuse : {false, true}) {
    SCOPED_TRACE(refuse ? "the decoration makes no group" : "one result");
    // The refusing run gets three results, so too few results can't be what makes it fail.
    Commit(refuse ? Strings{"", "kim", "lee"} : Strings{"kim"});
    bubble.Deco().SetRefuseGroups(refuse);
    EXPECT_EQ(Group(), E_FAIL);
    bubble.Deco().SetRefuseGroups(false);
    EXPECT_EQ(bubble.GroupTitles(), before);
    // The one change and the one refresh come from the successful grouping at the start; a failed
    // run must add to neither.
    EXPECT_EQ(bubble.Deco().ModifiedCount(), 1);
    EXPECT_EQ(lumotest::RefreshCount(), 1);
  }
}

}  // namespace
