// Every operation survives the failure of each of its component allocations
// in turn (the 1st, the 2nd, ... until one run meets no failure): no crash,
// nothing alive once the bubble is cleared, and the bubble either exactly as
// it was or exactly as a run without failure leaves it, never in between. (A
// reset whose overflow group cannot be made shows the first results without
// it, as when the decoration refuses that group.)
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "compass/XALLUMBubbleCompass.h"
#include "filter/XALLUMBubbleCompassFilterBubble.h"
#include "grouping/Groupings.h"
#include "legend/BubbleResults.h"
#include "legend/XALLUMBubbleCompassLegendBubble.h"
#include "reference/host/XALHostControl.h"
#include "tests/legend/LegendTestSupport.h"
#include "tests/registration/LinkedProduct.h"
#include "tests/reliability/BubbleState.h"
#include "tests/support/CatalogFixture.h"

namespace {

using lumotest::LegendLine;
using lumreliability::BubbleState;

constexpr std::int64_t kNow = 1717243200;  // 2024-06-01 12:00:00 UTC
constexpr const char* kExtension = "LUMSweepLegendExtension";
/// More allocations than any operation here makes.
constexpr long kMaxAllocations = 200;

/// Forty results that give every grouping several groups (fourteen versions,
/// so the value grouping merges; unlocked and locked objects; every date
/// bucket, an undated and a future date; names across the ranges), a null
/// handle and an object without attributes; a legend extension with one
/// attribute of every kind; and the bubble grouped by organisation, with its
/// legend state, before the operation runs.
class Scene {
 public:
  explicit Scene(bool flaggedParent = false) : _clock(kNow) {
    if (flaggedParent) {
      _bubble.Root().SetGroupedByNameRange(1);
      _bubble.PushChild();
    }
    static const char* const kNames[] = {
        "Alma", "beta", "Cora", "Dora", "Emil", "Fritz", "Gus",   "Hugo", "Ida",          "Jon",
        "Karl", "Lena", "Mona", "Nils", "Olga", "Paul",  "Quinn", "Rosa", "\xc3\x89mile", "Zoe"};
    static const char* const kUsers[] = {"ann", "bob", "cid", "dan", "eve"};
    static const char* const kLocks[] = {"", "ann", "", "bob"};
    static const std::int64_t kAges[] = {60,         7200,        2 * 86400, 10 * 86400,
                                         40 * 86400, 400 * 86400, kNow,      -3600};
    for (int i = 0; i < 40; ++i) {
      const std::string name = std::string(kNames[i % 20]) + "-" + std::to_string(10 + i);
      const std::string version(1, static_cast<char>('A' + i % 14));
      const std::string modified = std::to_string(kNow - kAges[i % 8]);
      const std::string created = std::to_string(kNow - kAges[(i + 3) % 8]);
      const std::string project = "P" + std::to_string(i % 3);
      const std::string code = std::to_string(100 + i);
      _bubble.AddResult({{"PLM_ExternalID", name.c_str()},
                         {"V_version", version.c_str()},
                         {"V_discipline", i % 2 ? "Mechanical" : "Electrical"},
                         {"V_maturity", i % 3 ? "RELEASED" : "IN_WORK"},
                         {"V_user", kUsers[i % 5]},
                         {"V_organization", i % 3 ? "Chassis" : "Body"},
                         {"LOCKUSER", kLocks[i % 4]},
                         {"V_holder", kLocks[(i + 1) % 4]},
                         {"C_modified", modified.c_str()},
                         {"C_created", created.c_str()},
                         {"V_project", project.c_str()},
                         {"V_review", modified.c_str()},
                         {"V_code", code.c_str()}});
      if (i == 7) _bubble.AddNull();
      if (i == 21) _bubble.AddOpaque();
    }
    _bubble.Commit();
    _bubble.Deco().SetTitle(XALUnicodeString("Search: parts"));
    _bubble.Deco().SetExtensionClassName(kExtension);
    _filter = lumotest::MakeFilterBubble();
    auto byOrganization = Entry(XALLUMCodeOrganization, 0);
    byOrganization->Activate();
  }
  ~Scene() { xalhost::RunDelayedDestructions(); }

  lumref::QueryDeco& Deco() { return _bubble.Deco(); }
  lumotest::BubbleScope& Bubble() { return _bubble; }
  XALLUMBubbleCompassFilterBubble* Filter() { return _filter.get(); }

  /// A new entry of the filter bubble.
  XALVar<XALLUMBubbleCompassLegendBubble> Entry(int code, byte active, const char* key = "") {
    return lumotest::MakeLegendEntry(_filter.get(), code, active, key);
  }

  /// What the operation works on, made before its allocations can fail.
  XALVar<XALLUMBubbleCompassLegendBubble> entry;
  XALListValXALBaseUnknown_var legend;

 private:
  lumotest::FixedClock _clock;
  lumotest::BubbleScope _bubble;
  XALVar<XALLUMBubbleCompassFilterBubble> _filter;
};

/// Everything an operation can change that the user sees, or that the next
/// legend reads.
struct Outcome {
  BubbleState bubble;
  int entryActive = -1;
  std::vector<LegendLine> legend;

  static Outcome Of(Scene& scene) {
    Outcome outcome;
    outcome.bubble = BubbleState::Of(scene.Deco());
    if (scene.entry) outcome.entryActive = scene.entry->IsActive();
    outcome.legend = lumotest::ReadLegend(scene.legend);
    return outcome;
  }
  bool operator==(const Outcome&) const = default;
  friend void PrintTo(const Outcome& o, std::ostream* out) {
    PrintTo(o.bubble, out);
    *out << "entry active " << o.entryActive << ", " << o.legend.size() << " legend line(s)\n";
  }
};

struct Operation {
  std::string name;
  /// Sets the scene up (with working allocations).
  std::function<void(Scene&)> prepare;
  /// The operation whose allocations fail.
  std::function<void(Scene&)> run;
  bool flaggedParent = false;
  /// A legend: entries that could not be made may be missing, so the legend
  /// of a failed run is any part of the whole one, in its order.
  bool legendMayShrink = false;
  /// A reset: one whose overflow group cannot be made goes on with the first
  /// results shown only, as it does when the decoration refuses that group
  /// (the overflow group is never handed over with the groups).
  bool resets = false;
};

bool IsSubsequence(const std::vector<LegendLine>& part, const std::vector<LegendLine>& whole) {
  std::size_t at = 0;
  for (const LegendLine& line : whole)
    if (at < part.size() && part[at] == line) ++at;
  return at == part.size();
}

void Sweep(const Operation& op) {
  SCOPED_TRACE(op.name);
  Outcome before;
  Outcome clean;
  long needed = 0;
  {
    Scene scene(op.flaggedParent);
    op.prepare(scene);
    before = Outcome::Of(scene);
    const long start = xalhost::ComponentAllocationCount();
    op.run(scene);
    needed = xalhost::ComponentAllocationCount() - start;
    clean = Outcome::Of(scene);
  }
  ASSERT_EQ(xalhost::LiveComponentCount(), 0) << "the clean run leaked";
  ASSERT_LT(needed, kMaxAllocations);
  std::optional<Outcome> withoutOverflow;
  if (op.resets) {
    Scene scene(op.flaggedParent);
    op.prepare(scene);
    scene.Deco().SetRefuseGroups(true);
    op.run(scene);
    scene.Deco().SetRefuseGroups(false);
    withoutOverflow = Outcome::Of(scene);
  }

  for (long k = 1; k <= needed; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(needed) + " fails");
    bool ok = true;
    {
      Scene scene(op.flaggedParent);
      op.prepare(scene);
      const long start = xalhost::ComponentAllocationCount();
      xalhost::FailComponentAllocationAt(k);
      op.run(scene);
      xalhost::FailComponentAllocationAt(0);
      ASSERT_GE(xalhost::ComponentAllocationCount() - start, k) << "the failure did not happen";
      const Outcome now = Outcome::Of(scene);
      if (op.legendMayShrink) {
        ok = now.bubble == before.bubble && IsSubsequence(now.legend, clean.legend);
        EXPECT_EQ(now.bubble, before.bubble);
        EXPECT_TRUE(IsSubsequence(now.legend, clean.legend));
      } else {
        ok = now == before || now == clean || (withoutOverflow && now == *withoutOverflow);
        EXPECT_TRUE(ok) << "neither as it was nor as a clean run leaves it:"
                        << testing::PrintToString(now)
                        << "before:" << testing::PrintToString(before)
                        << "after a clean run:" << testing::PrintToString(clean);
      }
    }
    const long live = xalhost::LiveComponentCount();
    EXPECT_EQ(live, 0) << "components left alive";
    if (!ok || live != 0) break;  // the first failed allocation that shows a fault is enough
  }
}

class AllocationFailureSweep : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    lumotest::RegisterLinkedProduct();
    lumref::RegisterLegendExtension(kExtension, {{"V_project", "Project", 28, 3},
                                                 {"V_review", "Review", 17, 4},
                                                 {"V_code", "Code", 5, 2},
                                                 {"V_holder", "Holder", 76, 1},
                                                 {"PLM_ExternalID", "Name", 1, 3},
                                                 {"V_zone", "Zone", 0, 1},
                                                 {"V_other", "Other", 99, 2}});
  }
  void TearDown() override { xalhost::FailComponentAllocationAt(0); }
};

/// An operation on an entry of `code` made beforehand, with the attribute
/// name and value kind its activation would store.
Operation Direct(std::string name, int code, const char* attribute, short kind,
                 std::function<HRESULT(XALLUMBubbleCompassLegendBubble&)> call,
                 bool flaggedParent = false) {
  Operation op;
  op.name = std::move(name);
  op.prepare = [=](Scene& scene) {
    scene.entry = lumotest::MakeLegendEntry(nullptr, code, 0);
    scene.entry->SetAttributeName(attribute);
    scene.entry->SetValueKind(kind);
  };
  op.run = [call](Scene& scene) { call(*scene.entry); };
  op.flaggedParent = flaggedParent;
  return op;
}

Operation Resets(Operation op) {
  op.resets = true;
  return op;
}

TEST_F(AllocationFailureSweep, GroupingsAndTheReset) {
  const byte on = 1;
  const byte off = 0;
  const Operation ops[] = {
      Direct("GroupByValue with merging", XALLUMCodeVersion, "V_version", XALLUMValueText,
             [&](auto& e) {
               return GroupByValue(e, "V_version", "South_VersionMs", "South_Version", on, on);
             }),
      Direct("GroupByValue without merging", XALLUMCodeVersion, "V_version", XALLUMValueText,
             [&](auto& e) {
               return GroupByValue(e, "V_version", "South_VersionMs", "South_Version", on, off);
             }),
      Direct("GroupByValue in chunks", XALLUMCodeCustom, "V_code", XALLUMValueText,
             [&](auto& e) { return GroupByValue(e, "V_code", "", "Code", off, off); }),
      Direct("GroupByLockStatus", XALLUMCodeLock, "LOCKUSER", XALLUMValueText,
             [](auto& e) {
               return GroupByLockStatus(e, "LOCKUSER", "North_LockMes", "North_LockStatus");
             }),
      Direct("GroupByDate", XALLUMCodeModified, "C_modified", XALLUMValueDate,
             [](auto& e) {
               return GroupByDate(e, "C_modified", "West_Modified", "West_DateModified");
             }),
      Direct("GroupByDate of a custom attribute", XALLUMCodeCustom, "V_review", XALLUMValueDate,
             [](auto& e) { return GroupByDate(e, "V_review", "", "Review"); }),
      Direct(
          "GroupByNameRange", XALLUMCodeName, "PLM_ExternalID", XALLUMValueText,
          [](auto& e) { return GroupByNameRange(e, "PLM_ExternalID", "All_NameMs", "All_Name"); }),
      Direct(
          "GroupByNameRange under a parent grouped by name", XALLUMCodeName, "PLM_ExternalID",
          XALLUMValueText,
          [](auto& e) { return GroupByNameRange(e, "PLM_ExternalID", "All_NameMs", "All_Name"); },
          /*flaggedParent=*/true),
      Resets(Direct("ResetGrouping", XALLUMCodeOrganization, "", XALLUMValueUnset,
                    [](auto& e) { return ResetGrouping(e); })),
  };
  for (const Operation& op : ops) Sweep(op);
}

TEST_F(AllocationFailureSweep, EveryActivationCode) {
  std::vector<Operation> ops;
  // Inactive built-in entries, the inert one and codes without a grouping.
  for (int code : {-1, 0, 1, 2, 3, 30, 31, 32, 33, 40, 41, 42, 51}) {
    ops.push_back({"activating inactive code " + std::to_string(code),
                   [code](Scene& s) { s.entry = s.Entry(code, code == XALLUMCodeInert); },
                   [](Scene& s) { s.entry->Activate(); }});
  }
  // Active entries: their activation resets the bubble.
  for (int code : {0, 1, 30, 40, 41}) {
    ops.push_back(Resets({"activating active code " + std::to_string(code),
                          [code](Scene& s) {
                            s.entry = s.Entry(code, 0);
                            s.entry->Activate();
                            ASSERT_EQ(s.entry->IsActive(), 1);
                          },
                          [](Scene& s) { s.entry->Activate(); }}));
  }
  // Entries of the legend extension, one per kind, and a key it lacks.
  for (const char* key : {"V_project", "V_review", "V_code", "V_holder", "PLM_ExternalID", "V_zone",
                          "V_other", "V_missing"}) {
    ops.push_back({std::string("activating custom ") + key,
                   [key](Scene& s) { s.entry = s.Entry(XALLUMCodeCustom, 0, key); },
                   [](Scene& s) { s.entry->Activate(); }});
  }
  ops.push_back(Resets({"activating the active custom V_project",
                        [](Scene& s) {
                          s.entry = s.Entry(XALLUMCodeCustom, 0, "V_project");
                          s.entry->Activate();
                          ASSERT_EQ(s.entry->IsActive(), 1);
                        },
                        [](Scene& s) { s.entry->Activate(); }}));
  for (const Operation& op : ops) Sweep(op);
}

TEST_F(AllocationFailureSweep, GetLegend) {
  for (int mode : {0, 1, 2, 3, 4, 5}) {
    Operation op;
    op.name = "GetLegend of mode " + std::to_string(mode);
    op.prepare = [](Scene&) {};
    op.run = [mode](Scene& s) {
      XALListValXALBaseUnknown_var handles;
      XALListValXALString names;
      s.Filter()->GetLegend(XALPLMCompassMode(mode, 0), XALBaseUnknown_var(), handles, names,
                            s.legend);
    };
    op.legendMayShrink = true;
    Sweep(op);
  }
}

// A compass placed after failed attempts works end to end: its legend comes
// through the view's model and an entry of it regroups the bubble. The
// bubble does not change while the placement fails.
TEST_F(AllocationFailureSweep, InitCompassThenALegendThroughTheCompass) {
  XALVizViewer viewer{XALString("viewer")};
  for (long k = 1;; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " fails");
    ASSERT_LT(k, kMaxAllocations);
    bool failed = false;
    {
      Scene scene;
      const BubbleState before = BubbleState::Of(scene.Deco());
      auto set = Make<XALCSO>();
      auto compass = Make<XALLUMBubbleCompass>();
      ASSERT_TRUE(set && compass);
      const long start = xalhost::ComponentAllocationCount();
      xalhost::FailComponentAllocationAt(k);
      const HRESULT placed = compass->InitCompass(&viewer, set.get());
      xalhost::FailComponentAllocationAt(0);
      failed = xalhost::ComponentAllocationCount() - start >= k;
      EXPECT_EQ(BubbleState::Of(scene.Deco()), before);
      if (failed) {
        EXPECT_EQ(placed, E_FAIL);
        EXPECT_EQ(compass->GetView(), nullptr);
        ASSERT_EQ(compass->InitCompass(&viewer, set.get()), S_OK);
      } else {
        EXPECT_EQ(placed, S_OK);
      }
      ASSERT_NE(compass->GetView(), nullptr);
      XALPLMCompassModel* model = compass->GetView()->GetModel();
      ASSERT_NE(model, nullptr);
      auto filter = XALVar<XALIPLMCompassFilter2>::Query(model->GetFilter().get());
      ASSERT_TRUE(filter);
      XALListValXALBaseUnknown_var handles;
      XALListValXALString names;
      XALListValXALBaseUnknown_var legend;
      ASSERT_GE(compass->SetMode(1), 0);
      filter->GetLegend(XALPLMCompassMode(1, 0), XALBaseUnknown_var(), handles, names, legend);
      // The North legend: the extension's two entries, then lock, user and
      // organisation; the last is active, as the bubble is grouped by it.
      ASSERT_EQ(legend.Size(), 5);
      auto lock = XALVar<XALIPLMCompassAttribute>::Query(legend[3].get());
      ASSERT_TRUE(lock);
      EXPECT_EQ(lumotest::EntryOf(legend[5])->IsActive(), 1);
      lock->Activate();
      EXPECT_EQ(lock->IsActive(), 1);
      EXPECT_EQ(scene.Deco().CurrentAttributeCode(), XALLUMCodeLock);
      EXPECT_TRUE(lumreliability::EveryResultInOneGroup(scene.Deco(), scene.Deco().GetResults()));
      legend.RemoveAll(1);
      compass = nullptr;
      set = nullptr;
    }
    EXPECT_EQ(xalhost::LiveComponentCount(), 0);
    if (!failed || testing::Test::HasFailure()) break;
  }
}

}  // namespace
