// Long seeded random walks through what a user does all day with the compass
// on the reference bubble: the results change, the selection changes, the
// compass shows a legend in some mode, an entry of it is activated. After
// every step the next legend shows as active exactly the entry that the
// decoration records, and the bubble shows the groups of the last grouping
// that succeeded (or none after a reset): a step that fails changes nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "compass/XALLUMBubbleCompass.h"
#include "legend/XALLUMBubbleCompassLegendBubble.h"
#include "reference/host/XALHostControl.h"
#include "tests/legend/LegendTestSupport.h"
#include "tests/registration/LinkedProduct.h"
#include "tests/reliability/BubbleState.h"
#include "tests/support/CatalogFixture.h"

namespace {

constexpr std::int64_t kNow = 1717243200;  // 2024-06-01 12:00:00 UTC
constexpr const char* kExtension = "LUMWalkLegendExtension";
constexpr int kSteps = 10000;

/// The custom attribute kinds that have a grouping.
bool KindGroups(int kind) {
  return kind == 1 || kind == 5 || kind == 17 || kind == 28 || kind == 76;
}

/// The extension's attributes: one of each kind, one without information,
/// one of an unknown kind, and a key given twice (its first attribute is the
/// one an activation of either entry runs).
const std::vector<lumref::CustomAttribute>& CustomAttributes() {
  static const std::vector<lumref::CustomAttribute> attributes = {
      {"V_project", XALUnicodeString("Project"), 28, 3},
      {"V_review", XALUnicodeString("Review"), 17, 4},
      {"V_code", XALUnicodeString("Code"), 5, 2},
      {"V_holder", XALUnicodeString("Holder"), 76, 1},
      {"V_part", XALUnicodeString("Part name"), 1, 3},
      {"V_zone", XALUnicodeString("Zone"), 0, 1},
      {"V_other", XALUnicodeString("Other"), 99, 2},
      {"V_project", XALUnicodeString("Project in chunks"), 5, 2},
  };
  return attributes;
}

int FirstKindOf(const std::string& key) {
  for (const lumref::CustomAttribute& attribute : CustomAttributes())
    if (attribute.key == key) return attribute.kind;
  return -1;
}

class RandomWalk : public testing::TestWithParam<unsigned> {
 protected:
  static void SetUpTestSuite() {
    lumotest::RegisterLinkedProduct();
    lumref::RegisterLegendExtension(kExtension, CustomAttributes());
  }

  void SetUp() override {
    XALFrmLayout::SetCurrentLayout(nullptr);
    _rng.seed(GetParam());
    _bubble.Deco().SetTitle(XALUnicodeString("Search"));
    _bubble.Deco().SetExtensionClassName(kExtension);
    NewResults();
    _set = Make<XALCSO>();
    _compass = Make<XALLUMBubbleCompass>();
    ASSERT_TRUE(_set && _compass);
    ASSERT_EQ(_compass->InitCompass(&_viewer, _set.get()), S_OK);
    ASSERT_NE(_compass->GetView(), nullptr);
    ASSERT_NE(_compass->GetView()->GetModel(), nullptr);
    _filter =
        XALVar<XALIPLMCompassFilter2>::Query(_compass->GetView()->GetModel()->GetFilter().get());
    ASSERT_TRUE(_filter);
  }

  void TearDown() override {
    _legend.RemoveAll(1);
    _filter = nullptr;
    _compass = nullptr;
    xalhost::RunDelayedDestructions();
    _set = nullptr;
  }

  int Random(int low, int high) { return std::uniform_int_distribution<int>(low, high)(_rng); }

  template <class T, std::size_t N>
  const T& Pick(const T (&table)[N]) {
    return table[static_cast<std::size_t>(Random(0, static_cast<int>(N) - 1))];
  }

  void NewResults() {
    static const char* const kNames[] = {"Alma", "beta", "Cz",   "Dora", "Emil",  "\xc3\x89mile",
                                         "Xylo", "zeta", "Mona", "",     "Quinn", "stra\u00dfe"};
    static const char* const kValues[] = {"", "A", "a", "B", "C.1", "RELEASED", "ann", "bob"};
    static const char* const kLocks[] = {"", "", "ann", "bob", "Empty"};
    static const std::int64_t kAges[] = {0,     3599,      3600,       3601,           86400,
                                         86401, 7 * 86400, 30 * 86400, 30 * 86400 + 1, 400 * 86400,
                                         kNow,  -7200};
    int count = Random(0, 45);
    if (Random(0, 9) == 0) count = Random(0, 2);  // too few to group, now and then
    for (int i = 0; i < count; ++i) {
      const int kind = Random(0, 19);
      if (kind == 0) {
        _bubble.AddNull();
        continue;
      }
      if (kind == 1) {
        _bubble.AddOpaque();
        continue;
      }
      const std::string name = std::string(Pick(kNames)) + std::to_string(i);
      const std::string modified = std::to_string(kNow - Pick(kAges));
      const std::string created = std::to_string(kNow - Pick(kAges));
      const std::string review = std::to_string(kNow - Pick(kAges));
      const std::string code = std::to_string(Random(0, 30));
      _bubble.AddResult({{"PLM_ExternalID", name.c_str()},
                         {"V_part", Pick(kNames)},
                         {"V_version", Pick(kValues)},
                         {"V_discipline", Pick(kValues)},
                         {"V_maturity", Pick(kValues)},
                         {"V_user", Pick(kValues)},
                         {"V_organization", Pick(kValues)},
                         {"LOCKUSER", Pick(kLocks)},
                         {"V_holder", Pick(kLocks)},
                         {"C_modified", modified.c_str()},
                         {"C_created", created.c_str()},
                         {"V_review", review.c_str()},
                         {"V_project", Pick(kValues)},
                         {"V_code", code.c_str()}});
    }
    _bubble.Commit();
  }

  void ChangeSelection() {
    if (Random(0, 3) == 0) {
      _set->Empty();
    } else {
      const XALListValXALBaseUnknown_var& results = _bubble.Deco().GetResults();
      const int i = Random(0, results.Size());
      _set->AddElement(i == 0 ? nullptr : results[i].get());
    }
    // The compass asks for the selection again; each object comes with a
    // reference that is the caller's.
    XALRawCollPV selected;
    _compass->GetView()->GetModel()->GetSelectedObjects(selected);
    for (int i = 1; i <= selected.Size(); ++i)
      if (selected[i]) static_cast<XALBaseUnknown*>(selected[i])->Release();
  }

  /// The legend of the current mode, with the active flags checked against
  /// the decoration's legend state.
  void NextLegend() {
    XALListValXALBaseUnknown_var handles;
    XALListValXALString names;
    _legend.RemoveAll(1);
    _filter->GetLegend(XALPLMCompassMode(_mode, 0), XALBaseUnknown_var(), handles, names, _legend);
    lumotest::RecordingDeco& deco = _bubble.Deco();
    for (int i = 1; i <= _legend.Size(); ++i) {
      XALLUMBubbleCompassLegendBubble* entry = lumotest::EntryOf(_legend[i]);
      ASSERT_NE(entry, nullptr) << _where;
      const int code = entry->GetAttributeCode();
      const bool active = code == XALLUMCodeInert ||
                          (code == deco.CurrentAttributeCode() &&
                           (code != XALLUMCodeCustom || entry->GetKey() == deco.ActiveCustomKey()));
      ASSERT_EQ(entry->IsActive(), active ? 1 : 0)
          << _where << ": entry " << i << " of mode " << _mode << " (code " << code << ", key '"
          << entry->GetKey().Std() << "') against the legend state " << deco.CurrentAttributeCode()
          << " '" << deco.ActiveCustomKey().Std() << "'";
    }
  }

  /// Whether the bubble has something to group: at least two results, one of
  /// them an object.
  bool Groupable() {
    const XALListValXALBaseUnknown_var& results = _bubble.Deco().GetResults();
    if (results.Size() < 2) return false;
    for (int i = 1; i <= results.Size(); ++i)
      if (results[i]) return true;
    return false;
  }

  void Activate() {
    if (_legend.Size() == 0) return;
    const int pick = Random(1, _legend.Size());
    XALLUMBubbleCompassLegendBubble* entry = lumotest::EntryOf(_legend[pick]);
    auto attribute = XALVar<XALIPLMCompassAttribute>::Query(_legend[pick].get());
    ASSERT_TRUE(attribute) << _where;
    lumotest::RecordingDeco& deco = _bubble.Deco();
    const int code = entry->GetAttributeCode();
    const std::string key = entry->GetKey().Std();
    const unsigned char wasActive = entry->IsActive();
    const int refreshes = lumotest::RefreshCount();
    const lumreliability::BubbleState before = lumreliability::BubbleState::Of(deco);
    const XALListValXALBaseUnknown_var groupsBefore = deco.Groups();
    _where += " activating '" + key + "' of code " + std::to_string(code) +
              (wasActive ? " (active)" : "");

    attribute->Activate();

    const bool changed = entry->IsActive() != wasActive;
    if (!changed) {
      // Nothing happened, and that only where nothing could: an inert line,
      // a reset of a bubble with too few results, a code or kind without a
      // grouping, or nothing to group.
      EXPECT_EQ(lumotest::RefreshCount(), refreshes) << _where;
      EXPECT_EQ(lumreliability::BubbleState::Of(deco), before) << _where;
      EXPECT_EQ(deco.Groups().Size(), groupsBefore.Size()) << _where;
      for (int i = 1; i <= groupsBefore.Size() && i <= deco.Groups().Size(); ++i)
        EXPECT_EQ(deco.Groups()[i], groupsBefore[i]) << _where << ": group " << i << " replaced";
      bool mayFail = code == XALLUMCodeInert;
      if (wasActive) mayFail = mayFail || deco.GetResults().Size() < 2;
      if (!wasActive) mayFail = mayFail || !Groupable();
      if (code == XALLUMCodeCustom && !wasActive)
        mayFail = mayFail || !KindGroups(FirstKindOf(key));
      EXPECT_TRUE(mayFail) << _where << ": the activation did nothing";
      ++_unchanged;
      return;
    }
    EXPECT_EQ(lumotest::RefreshCount(), refreshes + 1) << _where;
    if (entry->IsActive()) {
      EXPECT_EQ(deco.CurrentAttributeCode(), code) << _where;
      EXPECT_EQ(deco.ActiveCustomKey().Std(), key) << _where;
      EXPECT_GT(deco.Groups().Size(), 0) << _where;
      EXPECT_TRUE(lumreliability::EveryResultInOneGroup(deco, deco.GetResults())) << _where;
      ++_groupings;
      if (code == XALLUMCodeCustom) ++_customGroupings;
    } else {
      EXPECT_EQ(deco.CurrentAttributeCode(), XALLUMCodeInert) << _where;
      EXPECT_EQ(deco.ActiveCustomKey().Std(), "") << _where;
      EXPECT_EQ(deco.Groups().Size(), 0) << _where;
      const int limit = deco.ShownObjectLimit() >= 0 ? deco.ShownObjectLimit() : 15;
      EXPECT_EQ(deco.ShownObjects().Size(), std::max(0, std::min(limit, deco.GetResults().Size())))
          << _where;
      ++_resets;
    }
  }

  std::mt19937 _rng;
  lumotest::FixedClock _clock{kNow};
  lumotest::BubbleScope _bubble;
  XALVizViewer _viewer{XALString("viewer")};
  XALVar<XALCSO> _set;
  XALVar<XALLUMBubbleCompass> _compass;
  XALVar<XALIPLMCompassFilter2> _filter;
  XALListValXALBaseUnknown_var _legend;
  int _mode = 2;
  std::string _where;
  // What the walk did, so that a walk that never reaches the groupings fails.
  int _groupings = 0;
  int _customGroupings = 0;
  int _resets = 0;
  int _unchanged = 0;
};

TEST_P(RandomWalk, LegendStateAndGroupsStayInStep) {
  for (int step = 1; step <= kSteps && !HasFailure(); ++step) {
    _where = "step " + std::to_string(step);
    lumotest::RecordingDeco& deco = _bubble.Deco();
    const int dice = Random(1, 100);
    if (dice <= 55) {
      Activate();
    } else {
      // Anything else leaves the groups and the legend state alone.
      const lumreliability::BubbleState before = lumreliability::BubbleState::Of(deco);
      const int refreshes = lumotest::RefreshCount();
      if (dice <= 65) {
        _where += " new results";
        NewResults();
      } else if (dice <= 75) {
        _where += " selection";
        ChangeSelection();
      } else if (dice <= 97) {
        static const int kModes[] = {0, 1, 1, 2, 2, 3, 4, 4, 5};
        _mode = Pick(kModes);
        _where += " mode " + std::to_string(_mode);
        ASSERT_GE(_compass->SetMode(_mode), 0);
      } else {
        static const int kLimits[] = {-1, 0, 5, 15, 40};
        const int limit = Pick(kLimits);
        _where += " shown limit " + std::to_string(limit);
        deco.SetShownObjectLimit(limit);
      }
      const lumreliability::BubbleState after = lumreliability::BubbleState::Of(deco);
      EXPECT_EQ(after.members, before.members) << _where;
      EXPECT_EQ(after.code, before.code) << _where;
      EXPECT_EQ(after.key, before.key) << _where;
      EXPECT_EQ(lumotest::RefreshCount(), refreshes) << _where;
    }
    NextLegend();
  }
  RecordProperty("groupings", _groupings);
  RecordProperty("custom_groupings", _customGroupings);
  RecordProperty("resets", _resets);
  RecordProperty("activations_without_effect", _unchanged);
  EXPECT_GT(_groupings, kSteps / 10);
  EXPECT_GT(_customGroupings, kSteps / 100);
  EXPECT_GT(_resets, kSteps / 20);
  EXPECT_GT(_unchanged, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomWalk, testing::Values(1u, 7u, 20240601u),
                         [](const testing::TestParamInfo<unsigned>& info) {
                           return "Seed" + std::to_string(info.param);
                         });

}  // namespace
