// The built plug-in, loaded into the host the way the host loads it: its
// registration table, the bubble compass made by class name, legends through
// the compass view's model and filter, a regrouping of the bubble, and a
// clean unload.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compass/XALILUMBubbleCompass.h"
#include "reference/host/XALHostControl.h"
#include "tests/support/BubbleFixture.h"
#include "tests/support/CatalogFixture.h"
#include "tests/support/SelectionProbe.h"

namespace {

/// The plug-in for the length of one test.
class LoadedPlugin {
 public:
  // On failure _plugin is null and _error holds what LoadPlugin reported, so each test first
  // asserts Get() and prints Error().
  LoadedPlugin() : _plugin(xalhost::LoadPlugin(LUMO_PLUGIN_PATH, _error)) {}
  // Covers a test that leaves early through a failed ASSERT; after an explicit Unload() this
  // second call does nothing, because _plugin is already null.
  ~LoadedPlugin() { Unload(); }
  // A copy would hold the same plug-in pointer and unload it a second time.
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;

  xalhost::Plugin* Get() const { return _plugin; }
  const std::string& Error() const { return _error; }
  void Unload() {
    if (_plugin) xalhost::UnloadPlugin(_plugin);
    _plugin = nullptr;
  }

 private:
  // Must stay declared before _plugin: members are initialised in declaration order, and the
  // initialiser of _plugin already passes _error to LoadPlugin.
  std::string _error;
  xalhost::Plugin* _plugin;
};

using lumotest::CountingElement;
using lumotest::ProbeSet;

// Gives an empty handle when creation fails, so a test can use the result as a yes or no: true
// while the plug-in is loaded, false after it is unloaded.
XALVar<XALILUMBubbleCompass> InstantiateCompass() {
  void* out = nullptr;
  if (XALFailed(XALInstantiateComponent("XALLUMBubbleCompass", IID_XALILUMBubbleCompass, &out)))
    return {};
  return XALVar<XALILUMBubbleCompass>::Adopt(static_cast<XALILUMBubbleCompass*>(out));
}

struct LegendLine {
  std::string label;
  bool active;
  bool operator==(const LegendLine&) const = default;
};

// Lets GoogleTest print a mismatching legend readably, for example "Version" (active), instead of
// as raw bytes.
std::ostream& operator<<(std::ostream& out, const LegendLine& line) {
  return out << '"' << line.label << '"' << (line.active ? " (active)" : "");
}

/// The legend of `mode` as the compass reads it: labels and active flags.
std::vector<LegendLine> ReadLegend(XALIPLMCompassFilter2& filter, int mode,
                                   XALListValXALBaseUnknown_var& legend) {
  // GetLegend needs these two lists as arguments, but the tests look at the legend alone. That one
  // belongs to the caller, who can pass it on to Activate.
  XALListValXALBaseUnknown_var handles;
  XALListValXALString names;
  EXPECT_EQ(filter.GetLegend(XALPLMCompassMode(mode, 0), XALBaseUnknown_var(), handles, names,
                             legend),
            S_OK);
  std::vector<LegendLine> lines;
  // Positions in host lists run from 1 to Size(), not from 0.
  for (int i = 1; i <= legend.Size(); ++i) {
    auto entry = XALVar<XALIPLMCompassAttribute>::Query(legend[i].get());
    if (!entry) {
      // A placeholder keeps the later lines at their positions and makes the comparison with the
      // expected legend fail with a telling label.
      lines.push_back({"(not a legend entry)", false});
      continue;
    }
    XALUnicodeString label;
    entry->GetLabel(label);
    lines.push_back({lumotest::Utf8(label), entry->IsActive() != 0});
  }
  return lines;
}

/// Activates the legend entry labelled `label`; false when there is none.
bool Activate(XALListValXALBaseUnknown_var& legend, const std::string& label) {
  for (int i = 1; i <= legend.Size(); ++i) {
    auto entry = XALVar<XALIPLMCompassAttribute>::Query(legend[i].get());
    XALUnicodeString text;
    // Entries of another type, or whose label cannot be read, are passed over; the first exact
    // match is activated and ends the search.
    if (!entry || XALFailed(entry->GetLabel(text)) || lumotest::Utf8(text) != label) continue;
    entry->Activate();
    return true;
  }
  return false;
}

class PluginTest : public testing::Test {
 protected:
  void SetUp() override {
    // Without a current layout a compass finds no window to attach to. Tests that want one set up
    // their own layout, so nothing carries over from an earlier test.
    XALFrmLayout::SetCurrentLayout(nullptr);
    // The expected labels come from these catalogs: "Name" from this one, the others from the one
    // below.
    _catalogs.Write("XALOrvexSearchCompassLegendBubble", "All_Name = Name\n");
    _catalogs.Write("XALLUMBubbleCompassLegendBubble",
                    "North_Lock = Lock\n"
                    "North_User = User\n"
                    "North_Organization = Organization\n"
                    "South_Version = Version\n"
                    "South_VersionMs = Versions {1} to\n"
                    "South_Maturity = Maturity\n"
                    "South_Type = Type\n"
                    "NoInformation = No information\n"
                    "West_DateModified = Modified\n"
                    "West_DateCreated = Created\n");
  }
  void TearDown() override {
    // A test's layout is a local variable. If an ASSERT ends the test before its own reset, the
    // host would still point at a destroyed layout.
    XALFrmLayout::SetCurrentLayout(nullptr);
    xalhost::RunDelayedDestructions();
  }

  lumotest::TempCatalog _catalogs;
  XALVizViewer _viewer{XALString("main viewer")};
};

TEST_F(PluginTest, LoadRunsTheSixRegistrationsAndUnloadWithdrawsThem) {
  LoadedPlugin plugin;
  ASSERT_NE(plugin.Get(), nullptr) << plugin.Error();
  EXPECT_EQ(xalhost::RegistrationCount(plugin.Get()), 6);

  // The plug-in's plain export, found the way the host's loader finds symbols.
  void* library = dlopen(LUMO_PLUGIN_PATH, RTLD_NOW | RTLD_NOLOAD);
  // RTLD_NOLOAD loads nothing, so a non-null handle shows that LoadPlugin has already brought the
  // library in.
  ASSERT_NE(library, nullptr);
  auto internal = reinterpret_cast<int (*)()>(dlsym(library, "QUILLON_TORQ_INTERNAL_LUMOrvexCompass"));
  ASSERT_NE(internal, nullptr);
  EXPECT_EQ(internal(), 1);
  // The dlopen above added a reference to the library, which must be given back or the later
  // Unload() could not unmap it.
  dlclose(library);

  // Only the bubble compass is made by class name.
  void* out = nullptr;
  EXPECT_LT(XALInstantiateComponent("XALLUMBubbleCompassFilterBubble",
                                    XALIPLMCompassFilter2::InterfaceId(), &out),
            0);
  EXPECT_EQ(out, nullptr);
  // The compass is a temporary released at the end of this statement, so it does not outlive the
  // plug-in unloaded next.
  EXPECT_TRUE(InstantiateCompass());

  plugin.Unload();
  EXPECT_FALSE(InstantiateCompass());
  EXPECT_EQ(xalhost::LiveComponentCount(), 0);
}

TEST_F(PluginTest, CompassOnTheWindowsCompassShowsEachLegendAndRegroupsTheBubble) {
  LoadedPlugin plugin;
  ASSERT_NE(plugin.Get(), nullptr) << plugin.Error();
  {
    // The inner block ends the life of the bubble and the handles before the live components are
    // counted and the plug-in is unloaded.
    lumotest::BubbleScope bubble;
    // Versions come unsorted and repeated, so that grouping has work to do: B, A, B, A, C must
    // become the groups A with two members, B with two and C with one.
    for (const char* version : {"B", "A", "B", "A", "C"}) {
      const std::string name = std::string("P-") + version;
      bubble.AddResult({{"PLM_ExternalID", name.c_str()}, {"V_version", version}});
    }
    bubble.Commit();

    XALFrmLayout layout;
    XALFrmWindow window;
    XALFrmLayout::SetCurrentLayout(&layout);
    layout.SetCurrentWindow(&window);
    auto windowCompass = Make<XALPLMCompass>(&_viewer, XALString("window"), 0);
    // The chain from current layout to window to compass must be complete before InitCompass,
    // which then uses this compass instead of making a view of its own.
    window.SetCompass(windowCompass.get());
    auto set = Make<ProbeSet>();
    auto element = Make<CountingElement>();
    set->AddElement(element.get());

    auto compass = InstantiateCompass();
    ASSERT_TRUE(compass);
    // A mode is refused until InitCompass has run.
    EXPECT_EQ(compass->SetMode(1), E_FAIL);
    ASSERT_EQ(compass->InitCompass(&_viewer, set.get()), S_OK);
    EXPECT_EQ(windowCompass->GetVisibility(), 1);
    EXPECT_EQ(windowCompass->GetPosition(), XALPLMCompass::PositionDefault);
    XALPLMCompassModel* model = windowCompass->GetModel();
    ASSERT_NE(model, nullptr);
    EXPECT_STREQ(model->IsA(), "XALLUMBubbleCompassModel");
    auto filter = XALVar<XALIPLMCompassFilter2>::Query(model->GetFilter().get());
    ASSERT_TRUE(filter);
    EXPECT_STREQ(filter->IsA(), "XALLUMBubbleCompassFilterBubble");

    struct Case {
      int mode;
      std::vector<LegendLine> legend;
    };
    const Case cases[] = {
        {1, {{"Lock", false}, {"User", false}, {"Organization", false}}},
        {2, {{"Name", false}, {"Version", false}, {"Maturity", false}, {"Type", false}}},
        {3, {{"No information", true}}},
        {4, {{"Modified", false}, {"Created", false}}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE("mode " + std::to_string(c.mode));
      EXPECT_EQ(compass->SetMode(c.mode), S_OK);
      EXPECT_EQ(windowCompass->GetCurrentMode(), c.mode);
      XALListValXALBaseUnknown_var legend;
      EXPECT_EQ(ReadLegend(*filter, windowCompass->GetCurrentMode(), legend), c.legend);
    }

    // Activating "Version" regroups the bubble by version; the next legend
    // shows the entry active; activating it again ungroups the bubble.
    XALListValXALBaseUnknown_var legend;
    ReadLegend(*filter, 2, legend);
    ASSERT_TRUE(Activate(legend, "Version"));
    EXPECT_EQ(bubble.GroupTitles(),
              (std::vector<std::string>{"Version: A", "Version: B", "Version: C"}));
    EXPECT_EQ(bubble.GroupMembers(), (std::vector<std::vector<std::string>>{
                                         {"P-A", "P-A"}, {"P-B", "P-B"}, {"P-C"}}));
    EXPECT_EQ(bubble.Deco().CurrentAttributeCode(), 30);
    // The list still holds the entries of the previous read. Four expected lines, not eight, show
    // that GetLegend replaces its contents.
    EXPECT_EQ(ReadLegend(*filter, 2, legend),
              (std::vector<LegendLine>{
                  {"Name", false}, {"Version", true}, {"Maturity", false}, {"Type", false}}));
    ASSERT_TRUE(Activate(legend, "Version"));
    EXPECT_TRUE(bubble.GroupTitles().empty());
    // Ungrouping brings back all five results, not just one for each version.
    EXPECT_EQ(bubble.ShownMembers().size(), 5u);
    EXPECT_EQ(bubble.Deco().CurrentAttributeCode(), -1);
    // Lets go of the legend entries before the filter and the compass are released below.
    legend.RemoveAll();

    // The model follows the selection; the compass leaves the window's
    // compass to its window.
    EXPECT_TRUE(set->PublishAndWatch(element.get()));
    filter.Reset();
    compass.Reset();
    EXPECT_FALSE(windowCompass->IsDestructionRequested());
    EXPECT_EQ(xalhost::PendingDelayedDestructions(), 0);
    EXPECT_EQ(windowCompass->GetModel(), model);

    // Dropping the window's compass drops the model, which removes its
    // subscription before it releases the set.
    set->Arm(element.get());
    // Both the window and the local handle refer to the compass, so both must let go before it and
    // its model are destroyed.
    window.SetCompass(nullptr);
    windowCompass.Reset();
    EXPECT_TRUE(set->ReleasedWhileArmed());
    EXPECT_FALSE(set->NotifiedDuringRelease());
    EXPECT_EQ(set->GetRefCount(), 1u);
    XALFrmLayout::SetCurrentLayout(nullptr);
  }
  EXPECT_EQ(xalhost::LiveComponentCount(), 0);
  plugin.Unload();
}

TEST_F(PluginTest, CompassWithItsOwnViewFollowsTheSelectionUntilItsViewGoes) {
  LoadedPlugin plugin;
  ASSERT_NE(plugin.Get(), nullptr) << plugin.Error();
  {
    auto set = Make<ProbeSet>();
    auto element = Make<CountingElement>();
    set->AddElement(element.get());

    auto compass = InstantiateCompass();
    ASSERT_TRUE(compass);
    for (int mode = 1; mode <= 4; ++mode) EXPECT_EQ(compass->SetMode(mode), E_FAIL);
    ASSERT_EQ(compass->InitCompass(&_viewer, set.get()), S_OK);
    // One reference is the test's own, the second was taken during InitCompass; the count must be
    // back to 1 once the view is gone.
    EXPECT_EQ(set->GetRefCount(), 2u);
    for (int mode = 1; mode <= 4; ++mode) EXPECT_EQ(compass->SetMode(mode), S_OK);
    EXPECT_EQ(compass->Refresh(), S_OK);
    EXPECT_TRUE(set->PublishAndWatch(element.get()));

    // Releasing the compass hands its view to the host, which destroys it
    // (model included) later.
    compass.Reset();
    EXPECT_EQ(xalhost::PendingDelayedDestructions(), 1);
    // Arming comes before the delayed destruction runs, since the probe has to observe the release
    // that happens inside it.
    set->Arm(element.get());
    EXPECT_EQ(xalhost::RunDelayedDestructions(), 1);
    EXPECT_TRUE(set->ReleasedWhileArmed());
    EXPECT_FALSE(set->NotifiedDuringRelease());
    EXPECT_EQ(set->GetRefCount(), 1u);
    // The same call returned true while the view existed; now no subscription is left to react to
    // the selection.
    EXPECT_FALSE(set->PublishAndWatch(element.get()));
  }
  EXPECT_EQ(xalhost::LiveComponentCount(), 0);
  plugin.Unload();
}

}  // namespace
