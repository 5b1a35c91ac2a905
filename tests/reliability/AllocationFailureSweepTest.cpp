// Every operation survives the failure of each of its allocations in turn
// (the 1st, the 2nd, ... until one run meets no failure), of every kind:
// components, records, strings, lists and ICU's own. After each run nothing
// was thrown out of the operation, no block and no component is left once the
// bubble is cleared, and the bubble either exactly as it was or exactly as a
// run without failure leaves it, never in between. (A reset whose overflow
// group cannot be made shows the first results without it, as when the
// decoration refuses that group.)
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "compass/XALILUMBubbleCompass.h"
#include "compass/XALLUMBubbleCompass.h"
#include "compass/XALLUMBubbleCompassModel.h"
#include "filter/XALLUMBubbleCompassFilterBubble.h"
#include "grouping/Groupings.h"
#include "host/XALMsgCatalog.h"
#include "legend/BubbleResults.h"
#include "legend/XALLUMBubbleCompassLegendBubble.h"
#include "reference/host/XALHostControl.h"
#include "tests/allocation/FailingAllocator.h"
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
constexpr long kMaxAllocations = 20000;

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

  lumotest::RecordingDeco& Deco() { return _bubble.Deco(); }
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

/// Loads the catalogs every operation reads, so that a run that loads them
/// anew leaves as many blocks behind as were there before it.
void WarmCatalogs() {
  for (const char* catalog :
       {"XALLUMBubbleCompassLegendBubble", "XALOrvexSearchCompassLegendBubble"})
    XALMsgCatalog::BuildMessage(XALString(catalog), XALString("EmptyString"), nullptr, 0,
                                XALUnicodeString());
}

/// Runs `attempt(0)` (what is made once and kept, such as meta-objects and
/// the host's tables, is made then), then `attempt(k)` for k = 1, 2, ...
/// with the k-th allocation failing, until an attempt meets no failure
/// (`attempt` gives whether one happened). After each: no live component and
/// no block left behind. `warmCatalogs`: the catalogs an attempt may have
/// loaded are loaded before the blocks are counted.
void SweepAttempts(const std::function<bool(long)>& attempt, bool warmCatalogs) {
  attempt(0);
  for (long k = 1;; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " fails");
    ASSERT_LT(k, kMaxAllocations);
    const long blocks = lumalloc::LiveBlockCount();
    const bool failed = attempt(k);
    if (warmCatalogs) WarmCatalogs();
    EXPECT_EQ(xalhost::LiveComponentCount(), 0);
    EXPECT_EQ(lumalloc::LiveBlockCount() - blocks, 0) << "blocks left behind";
    if (!failed || testing::Test::HasFailure()) break;
  }
}

/// Runs `run` on a scene with the k-th allocation failing; gives false (after
/// saying why) when anything escaped the operation.
bool RunFailing(Scene& scene, const std::function<void(Scene&)>& run, long k) {
  lumalloc::ScopedFailure failure(k);
  try {
    run(scene);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "an exception escaped the operation: " << e.what();
    return false;
  } catch (...) {
    ADD_FAILURE() << "something was thrown out of the operation";
    return false;
  }
  return true;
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
    const long start = lumalloc::AllocationCount();
    op.run(scene);
    needed = lumalloc::AllocationCount() - start;
    clean = Outcome::Of(scene);
  }
  WarmCatalogs();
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

  // Until a run meets no failure: a run may allocate less than the clean one
  // did (what that one made once and kept is not made again).
  for (long k = 1;; ++k) {
    ASSERT_LE(k, needed + 1) << "more allocations than the clean run made";
    SCOPED_TRACE("allocation " + std::to_string(k) + " fails");
    bool ok = true;
    bool failed = false;
    const long blocks = lumalloc::LiveBlockCount();
    {
      Scene scene(op.flaggedParent);
      op.prepare(scene);
      ok = RunFailing(scene, op.run, k);
      failed = lumalloc::FailureHappened();
      const Outcome now = Outcome::Of(scene);
      if (!failed) {
        // It ran to the end: as the clean run.
        EXPECT_EQ(now, clean);
        ok = ok && now == clean;
      } else if (op.legendMayShrink) {
        const bool same = now.bubble == before.bubble && IsSubsequence(now.legend, clean.legend);
        EXPECT_EQ(now.bubble, before.bubble);
        EXPECT_TRUE(IsSubsequence(now.legend, clean.legend));
        ok = ok && same;
      } else {
        const bool same =
            now == before || now == clean || (withoutOverflow && now == *withoutOverflow);
        EXPECT_TRUE(same) << "neither as it was nor as a clean run leaves it:"
                          << testing::PrintToString(now)
                          << "before:" << testing::PrintToString(before)
                          << "after a clean run:" << testing::PrintToString(clean);
        ok = ok && same;
      }
    }
    WarmCatalogs();
    const long live = xalhost::LiveComponentCount();
    const long leaked = lumalloc::LiveBlockCount() - blocks;
    // Read before any expectation here records a failure (which allocates).
    EXPECT_EQ(live, 0) << "components left alive";
    EXPECT_EQ(leaked, 0) << "blocks left behind";
    // The first run that shows a fault is enough.
    if (!failed || !ok || live != 0 || leaked != 0) break;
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
  void SetUp() override { WarmCatalogs(); }
  void TearDown() override { lumalloc::FailAllocationAt(0); }
};

/// What a grouping is called with: its attribute and two catalog keys, made
/// before any allocation fails (so that the call itself allocates nothing).
struct GroupingArgs {
  XALString attribute;
  XALString spanKey;
  XALString attributeKey;
};
using GroupingCall = std::function<HRESULT(XALLUMBubbleCompassLegendBubble&, const GroupingArgs&)>;

/// A grouping called directly on an entry of `code` made beforehand, with
/// the attribute name and value kind its activation would store.
Operation Direct(std::string name, int code, short kind, GroupingArgs args, GroupingCall call,
                 bool flaggedParent = false) {
  Operation op;
  op.name = std::move(name);
  op.prepare = [=](Scene& scene) {
    scene.entry = lumotest::MakeLegendEntry(nullptr, code, 0);
    scene.entry->SetAttributeName(args.attribute);
    scene.entry->SetValueKind(kind);
  };
  op.run = [call, args](Scene& scene) { call(*scene.entry, args); };
  op.flaggedParent = flaggedParent;
  return op;
}

Operation Resets(Operation op) {
  op.resets = true;
  return op;
}

/// Makes the catalogs be read anew by the operation.
Operation LoadingCatalogs(Operation op) {
  op.name += ", the catalogs not loaded yet";
  op.prepare = [prepare = op.prepare](Scene& scene) {
    prepare(scene);
    xalhost::ClearCatalogCache();
  };
  return op;
}

GroupingCall ByValue(byte table, byte merge) {
  return [=](auto& e, const GroupingArgs& a) {
    return GroupByValue(e, a.attribute, a.spanKey, a.attributeKey, table, merge);
  };
}
HRESULT ByLockStatus(XALLUMBubbleCompassLegendBubble& e, const GroupingArgs& a) {
  return GroupByLockStatus(e, a.attribute, a.spanKey, a.attributeKey);
}
HRESULT ByDate(XALLUMBubbleCompassLegendBubble& e, const GroupingArgs& a) {
  return GroupByDate(e, a.attribute, a.spanKey, a.attributeKey);
}
HRESULT ByNameRange(XALLUMBubbleCompassLegendBubble& e, const GroupingArgs& a) {
  return GroupByNameRange(e, a.attribute, a.spanKey, a.attributeKey);
}

TEST_F(AllocationFailureSweep, GroupingsAndTheReset) {
  const GroupingArgs version{"V_version", "South_VersionMs", "South_Version"};
  const GroupingArgs modified{"C_modified", "West_Modified", "West_DateModified"};
  const GroupingArgs name{"PLM_ExternalID", "All_NameMs", "All_Name"};
  const Operation ops[] = {
      Direct("GroupByValue with merging", XALLUMCodeVersion, XALLUMValueText, version,
             ByValue(1, 1)),
      Direct("GroupByValue without merging", XALLUMCodeVersion, XALLUMValueText, version,
             ByValue(1, 0)),
      Direct("GroupByValue in chunks", XALLUMCodeCustom, XALLUMValueText, {"V_code", "", "Code"},
             ByValue(0, 0)),
      Direct("GroupByValue of a date attribute", XALLUMCodeCustom, XALLUMValueText,
             {"C_created", "", "Created"}, ByValue(1, 1)),
      Direct("GroupByLockStatus", XALLUMCodeLock, XALLUMValueText,
             {"LOCKUSER", "North_LockMes", "North_LockStatus"}, ByLockStatus),
      Direct("GroupByDate", XALLUMCodeModified, XALLUMValueDate, modified, ByDate),
      Direct("GroupByDate of a custom attribute", XALLUMCodeCustom, XALLUMValueDate,
             {"V_review", "", "Review"}, ByDate),
      Direct("GroupByDate of a text attribute", XALLUMCodeCustom, XALLUMValueDate,
             {"V_project", "", "Project"}, ByDate),
      Direct("GroupByNameRange", XALLUMCodeName, XALLUMValueText, name, ByNameRange),
      Direct("GroupByNameRange under a parent grouped by name", XALLUMCodeName, XALLUMValueText,
             name, ByNameRange, /*flaggedParent=*/true),
      LoadingCatalogs(
          Direct("GroupByNameRange", XALLUMCodeName, XALLUMValueText, name, ByNameRange)),
      Resets(Direct("ResetGrouping", XALLUMCodeOrganization, XALLUMValueUnset, {},
                    [](auto& e, const GroupingArgs&) { return ResetGrouping(e); })),
  };
  for (const Operation& op : ops) Sweep(op);
}

// Writes the two bundled `en` catalogs the groupings read into `catalogs`,
// each with `added` after its own lines.
void WriteBundledWith(lumotest::TempCatalog& catalogs, const std::string& added) {
  for (const char* catalog :
       {"XALLUMBubbleCompassLegendBubble", "XALOrvexSearchCompassLegendBubble"}) {
    std::ifstream bundled(lumotest::BundledCatalogFolder() + "/en/" + catalog + ".msg",
                          std::ios::binary);
    std::ostringstream text;
    text << bundled.rdbuf();
    catalogs.Write(catalog, text.str() + added);
  }
}

// The same under a catalog that names a collation: the sort keys, the range
// bounds and ICU's collator are made and freed in every run.
TEST_F(AllocationFailureSweep, GroupingsUnderACollation) {
  lumotest::TempCatalog catalogs;
  WriteBundledWith(catalogs, "\nGroupByName.Collation = fr\n");
  WarmCatalogs();
  const GroupingArgs version{"V_version", "South_VersionMs", "South_Version"};
  const GroupingArgs name{"PLM_ExternalID", "All_NameMs", "All_Name"};
  const Operation ops[] = {
      Direct("GroupByValue under a collation", XALLUMCodeVersion, XALLUMValueText, version,
             ByValue(1, 1)),
      Direct("GroupByValue in chunks under a collation", XALLUMCodeCustom, XALLUMValueText,
             {"V_code", "", "Code"}, ByValue(0, 0)),
      Direct("GroupByLockStatus under a collation", XALLUMCodeLock, XALLUMValueText,
             {"LOCKUSER", "North_LockMes", "North_LockStatus"}, ByLockStatus),
      Direct("GroupByNameRange under a collation", XALLUMCodeName, XALLUMValueText, name,
             ByNameRange),
  };
  for (const Operation& op : ops) Sweep(op);
}

// The same with the values with the most objects first and the dates after
// now in a group of their own: the ranking, the other group's list and title,
// and the future group are made in every run.
TEST_F(AllocationFailureSweep, GroupingsByCountAndWithAFutureBucket) {
  lumotest::TempCatalog catalogs;
  WriteBundledWith(catalogs,
                   "\nGroupByValue.Order = count\n"
                   "West_DateModified0 = Modified in the future\n"
                   "CreatedDateModified0 = {1}: in the future\n");
  WarmCatalogs();
  const GroupingArgs version{"V_version", "South_VersionMs", "South_Version"};
  const Operation ops[] = {
      Direct("GroupByValue by count", XALLUMCodeVersion, XALLUMValueText, version, ByValue(1, 1)),
      Direct("GroupByValue by count without merging", XALLUMCodeVersion, XALLUMValueText, version,
             ByValue(1, 0)),
      Direct("GroupByValue of a custom attribute by count", XALLUMCodeCustom, XALLUMValueText,
             {"V_code", "", "Code"}, ByValue(1, 1)),
      Direct("GroupByLockStatus by count", XALLUMCodeLock, XALLUMValueText,
             {"LOCKUSER", "North_LockMes", "North_LockStatus"}, ByLockStatus),
      Direct("GroupByDate with a future bucket", XALLUMCodeModified, XALLUMValueDate,
             {"C_modified", "West_Modified", "West_DateModified"}, ByDate),
      Direct("GroupByDate of a custom attribute with a future bucket", XALLUMCodeCustom,
             XALLUMValueDate, {"C_modified", "", "Review"}, ByDate),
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
    if (mode == 1 || mode == 2) Sweep(LoadingCatalogs(op));
  }
}

// A compass placed after failed attempts works end to end: its legend comes
// through the view's model and an entry of it regroups the bubble. The
// bubble does not change while the placement fails.
TEST_F(AllocationFailureSweep, InitCompassThenALegendThroughTheCompass) {
  XALVizViewer viewer{XALString("viewer")};
  // Places a compass with the k-th allocation failing (none for 0); gives
  // whether the failure happened.
  const auto attempt = [&viewer](long k) {
    bool failed = false;
    Scene scene;
    const BubbleState before = BubbleState::Of(scene.Deco());
    auto set = Make<XALCSO>();
    auto compass = Make<XALLUMBubbleCompass>();
    EXPECT_TRUE(set && compass);
    if (!set || !compass) return false;
    HRESULT placed = S_OK;
    {
      lumalloc::ScopedFailure failure(k);
      placed = compass->InitCompass(&viewer, set.get());
    }
    failed = k > 0 && lumalloc::FailureHappened();
    EXPECT_EQ(BubbleState::Of(scene.Deco()), before);
    // A failure the host absorbs (its record of a new view) leaves the
    // placement complete; the rest of the attempt shows that it works.
    if (failed && placed != S_OK) {
      EXPECT_EQ(placed, E_FAIL);
      EXPECT_EQ(compass->GetView(), nullptr);
      EXPECT_EQ(compass->InitCompass(&viewer, set.get()), S_OK);
    } else {
      EXPECT_EQ(placed, S_OK);
    }
    if (!compass->GetView()) {
      ADD_FAILURE() << "no view";
      return false;
    }
    XALPLMCompassModel* model = compass->GetView()->GetModel();
    EXPECT_NE(model, nullptr);
    if (!model) return false;
    auto filter = XALVar<XALIPLMCompassFilter2>::Query(model->GetFilter().get());
    EXPECT_TRUE(filter);
    if (!filter) return false;
    XALListValXALBaseUnknown_var handles;
    XALListValXALString names;
    XALListValXALBaseUnknown_var legend;
    EXPECT_GE(compass->SetMode(1), 0);
    filter->GetLegend(XALPLMCompassMode(1, 0), XALBaseUnknown_var(), handles, names, legend);
    // The North legend: the extension's two entries, then lock, user and
    // organisation; the last is active, as the bubble is grouped by it.
    EXPECT_EQ(legend.Size(), 5);
    if (legend.Size() != 5) return false;
    auto lock = XALVar<XALIPLMCompassAttribute>::Query(legend[3].get());
    EXPECT_TRUE(lock);
    if (!lock) return false;
    EXPECT_EQ(lumotest::EntryOf(legend[5])->IsActive(), 1);
    lock->Activate();
    EXPECT_EQ(lock->IsActive(), 1);
    EXPECT_EQ(scene.Deco().CurrentAttributeCode(), XALLUMCodeLock);
    EXPECT_TRUE(lumreliability::EveryResultInOneGroup(scene.Deco(), scene.Deco().GetResults()));
    legend.RemoveAll(1);
    return failed;
  };
  SweepAttempts(attempt, true);
}

// The model's selection: with any allocation failing, GetSelectedObjects
// either gives every selected object or fails, and every object it appended
// carries exactly one reference; the host's change notification, which
// releases what was appended, leaves no reference behind.
TEST_F(AllocationFailureSweep, TheModelsSelection) {
  const auto attempt = [](long k, bool throughTheNotification) {
    auto set = Make<XALCSO>();
    auto filter = lumotest::MakeFilterBubble();
    EXPECT_TRUE(set && filter);
    if (!set || !filter) return false;
    std::vector<XALVar<XALBaseUnknown>> elements;
    for (int i = 0; i < 6; ++i) {
      if (i == 2) {
        set->AddElement(nullptr);  // a null slot is passed over
        continue;
      }
      elements.push_back(Make<XALBaseUnknown>());
      set->AddElement(elements.back().get());
    }
    auto model = Make<XALLUMBubbleCompassModel>(set.get(), XALBaseUnknown_var(filter));
    EXPECT_TRUE(model);
    if (!model) return false;
    XALRawCollPV objects;
    HRESULT result = S_OK;
    const int changes = model->GetSelectionChangeCount();
    {
      lumalloc::ScopedFailure failure(k);
      if (throughTheNotification)
        model->OnCurrentSetChanged(nullptr, nullptr);
      else
        result = model->GetSelectedObjects(objects);
    }
    const bool failed = k > 0 && lumalloc::FailureHappened();
    if (throughTheNotification) {
      EXPECT_EQ(model->GetSelectionChangeCount(), changes + 1);
    } else {
      if (!failed) {
        EXPECT_EQ(result, S_OK);
      }
      if (XALSucceeded(result)) {
        EXPECT_EQ(objects.Size(), 5);
      }
      for (int i = 1; i <= objects.Size(); ++i) static_cast<XALBaseUnknown*>(objects[i])->Release();
    }
    // Only the set and this test hold the elements now.
    for (const auto& element : elements) {
      if (!element) continue;
      EXPECT_EQ(element->AddRef(), 3u);
      element->Release();
    }
    return failed;
  };
  for (const bool notification : {false, true}) {
    SCOPED_TRACE(notification ? "through the change notification" : "GetSelectedObjects");
    SweepAttempts([&](long k) { return attempt(k, notification); }, false);
  }
}

// The adapters the host asks for: the compass made by class name through its
// interface, and the filter bubble's two tie interfaces. With any allocation
// failing each request gives a working adapter or none, and nothing is left.
TEST_F(AllocationFailureSweep, TheAdaptersTheHostAsksFor) {
  const auto attempt = [](long k) {
    auto filter = lumotest::MakeFilterBubble();
    if (!filter) return false;
    void* made = nullptr;
    HRESULT instantiated = E_FAIL;
    XALVar<XALIPLMCompassFilter> legends;
    XALVar<XALIPLMCompassFetcher> fetcher;
    {
      lumalloc::ScopedFailure failure(k);
      instantiated = XALInstantiateComponent("XALLUMBubbleCompass", IID_XALILUMBubbleCompass, &made);
      legends = XALVar<XALIPLMCompassFilter>::Query(filter.get());
      fetcher = XALVar<XALIPLMCompassFetcher>::Query(filter.get());
    }
    const bool failed = k > 0 && lumalloc::FailureHappened();
    auto compass = XALVar<XALILUMBubbleCompass>::Adopt(static_cast<XALILUMBubbleCompass*>(made));
    EXPECT_EQ(XALSucceeded(instantiated), static_cast<bool>(compass));
    if (!failed) {
      EXPECT_TRUE(compass && legends && fetcher);
    }
    // What was given works: the compass has no view yet, the legend is the
    // North one, the fetcher answers.
    if (compass) {
      EXPECT_EQ(compass->SetMode(1), E_FAIL);
    }
    if (legends) {
      XALListValXALBaseUnknown_var handles;
      XALListValXALString names;
      EXPECT_EQ(legends->GetLegend(XALPLMCompassMode(1, 0), XALBaseUnknown_var(), handles, names),
                S_OK);
    }
    if (fetcher) {
      EXPECT_EQ(fetcher->FetcherOperation8(), 0);
    }
    return failed;
  };
  SweepAttempts(attempt, true);
}

}  // namespace
