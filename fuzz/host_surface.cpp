// The plug-in as the host drives it: loaded by path (once, then loaded again
// and unloaded now and then), the bubble compass made by class name, and a
// byte-driven sequence of host actions on it: InitCompass with and without
// a window's compass and a current set, modes, refresh, anchor and position,
// selection changes (null elements, sizes around the selection limit),
// legends of every mode in both forms, the nine fetcher operations with a
// result fetcher that is there, blocked or missing, activations of any
// entry (built-in or the extension's), releases in any order, the delayed
// destructions, and unloads while the plug-in's components live. Checked
// along the way and at the end:
// - only the bubble compass is made by name; every call on a compass before
//   InitCompass fails;
// - a compass on the window's compass view makes it visible and gives it a
//   model that follows the set: one notification per change, the selected
//   objects below the limit with one reference each, none from the limit on;
// - every legend's active flags are the decoration's legend state, and the
//   two forms of GetLegend give the same entries;
// - a fetcher operation reaches the result fetcher exactly when one is there
//   and not blocked, with the command the operation stands for;
// - an activation regroups the bubble as its attribute implies
//   (fuzz/GroupingChecks.h) and records itself, or changes nothing;
// - the unload of the plug-in is refused while its components live;
// - at the end no subscription is left on the set, the set and its elements
//   hold only their owners' references, and no component is alive.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "compass/XALILUMBubbleCompass.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/GroupingChecks.h"
#include "reference/host/XALHostControl.h"
#include "tests/support/SelectionProbe.h"

namespace {

constexpr const char* kLegendCatalog = "XALLUMBubbleCompassLegendBubble";
constexpr const char* kNameCatalog = "XALOrvexSearchCompassLegendBubble";
constexpr std::int64_t kNow = 1717243200;

template <class T, std::size_t N>
const T& Pick(FuzzedDataProvider& p, const T (&table)[N]) {
  return table[p.ConsumeIntegralInRange<std::size_t>(0, N - 1)];
}

/// The plug-in, loaded on first use and kept loaded between inputs.
xalhost::Plugin* Plugin() {
  static xalhost::Plugin* plugin = nullptr;
  if (!plugin) {
    std::string error;
    plugin = xalhost::LoadPlugin(LUMO_PLUGIN_PATH, error);
    LUMFUZZ_CHECK(plugin != nullptr, "the plug-in did not load: " + error);
  }
  return plugin;
}

using lumotest::CountingElement;

// The legend labels of the built-in entries, each naming its code.
using lumfuzz::Builtin;
using lumfuzz::kBuiltins;

// The extension's attributes: one of each kind with a grouping, an inert
// one, one of a kind without grouping; keys and labels tell them apart.
struct Custom {
  const char* key;
  const char* label;
  int kind;
};
const Custom kCustoms[] = {
    {"V_version", "X-values", 28}, {"C_created", "X-dates", 17}, {"V_user", "X-chunks", 5},
    {"PLM_ExternalID", "X-names", 1}, {"LOCKUSER", "X-locks", 76}, {"K_none", "X-inert", 0},
    {"K_other", "X-other", 3},
};

/// What a legend line stands for, found from its label.
struct LineMeaning {
  int code = -2;  // -2: not a label of ours
  std::string key;
  int kind = 0;
  std::string display;
};

LineMeaning MeaningOf(const std::string& label) {
  LineMeaning meaning;
  // An inert line of the extension takes the "NoInformation" text, which
  // may be missing.
  if (label.empty()) meaning.code = -1;
  for (const Builtin& b : kBuiltins)
    if (label == std::string("L-") + b.key) meaning.code = b.code;
  for (const Custom& c : kCustoms) {
    if (label != c.label) continue;
    meaning.code = c.kind == 0 ? -1 : 50;
    meaning.key = c.key;
    meaning.kind = c.kind;
    meaning.display = c.label;
  }
  return meaning;
}

/// A compass made by name, the host's view of it, and what it was given.
struct Compass {
  XALVar<XALILUMBubbleCompass> compass;
  bool initialized = false;
  /// Placed on the window's compass view, which it uses without a
  /// reference: the host keeps that view while the compass lives.
  bool onWindow = false;
};

/// A legend the host holds, with the filter it came from (the entries
/// point back at it without a reference, so the host keeps it alive).
struct Legend {
  XALBaseUnknown_var filter;
  XALListValXALBaseUnknown_var entries;
};

class Run {
 public:
  Run(FuzzedDataProvider& p, const lumfuzz::QuietDiagnostics& diagnostics)
      : _p(p), _diagnostics(diagnostics) {}

  void Go() {
    xalhost::SetClock(kNow);
    WriteCatalogs();
    MakeExtension();
    lumfuzz::Bubble bubble;
    _deco = &bubble.Deco();
    FillBubble();
    _limit = _p.ConsumeIntegralInRange<int>(0, 6);
    xalhost::SetMaxSelectionMove(_limit);
    _set = Make<XALCSO>();
    LUMFUZZ_CHECK(_set, "the set could not be allocated");
    _element = Make<CountingElement>();
    LUMFUZZ_CHECK(_element, "an element could not be allocated");
    XALVizViewer viewer(XALString("fuzz viewer"));
    _viewer = &viewer;
    XALFrmLayout layout;
    XALFrmWindow window;
    _window = &window;
    if (_p.ConsumeBool()) {
      XALFrmLayout::SetCurrentLayout(&layout);
      if (_p.ConsumeBool()) layout.SetCurrentWindow(&window);
    }
    if (_p.ConsumeBool()) NewWindowCompass();

    for (int step = 0; step < 48 && _p.remaining_bytes() > 0; ++step) Act();
    if (_p.remaining_bytes() == 0 && _compasses.empty()) {
      // Short inputs still place a compass and show each legend.
      Create();
      Init(_compasses.back());
      for (int mode = 1; mode <= 4; ++mode) ShowLegend(mode, true);
    }
    ReleaseEverything();
    XALFrmLayout::SetCurrentLayout(nullptr);
    _deco->SetResultFetcher(nullptr);
    CheckNothingFollowsTheSet();
    _set = nullptr;
    _element = nullptr;
    xalhost::SetMaxSelectionMove(1000);
  }

 private:
  // --- the world -----------------------------------------------------------

  void WriteCatalogs() {
    std::string legend;
    for (const Builtin& b : kBuiltins)
      if (b.code != 0 && _p.ConsumeIntegralInRange<int>(0, 7) != 0)
        legend += lumfuzz::CatalogLine(b.key, std::string("L-") + b.key);
    legend += lumfuzz::CatalogLine("EmptyString", "(empty)");
    legend += lumfuzz::CatalogLine("North_Lock_No", "unlocked");
    for (const char* span : {"South_VersionMs", "South_DisciplineMs", "South_MaturityMs",
                             "North_UserMes", "North_OrganizationMs", "North_LockMes"})
      legend += lumfuzz::CatalogLine(span, std::string(span) + " {1} to ", true);
    for (int row = 1; row <= 5; ++row) {
      legend += lumfuzz::CatalogLine("West_DateModified" + std::to_string(row),
                                     "modified " + std::to_string(row));
      legend += lumfuzz::CatalogLine("CreatedDateModified" + std::to_string(row),
                                     "{1} age " + std::to_string(row), true);
    }
    legend += lumfuzz::CatalogLine("GroupByName.Size", "3");
    const char* const limits[] = {"A", "F", "G", "M", "N", "Z"};
    for (int i = 1; i <= 3; ++i) {
      legend += lumfuzz::CatalogLine("GroupByName.Limit_Start_" + std::to_string(i), limits[2 * i - 2]);
      legend += lumfuzz::CatalogLine("GroupByName.Limit_End_" + std::to_string(i), limits[2 * i - 1]);
    }
    legend += lumfuzz::CatalogLine("GroupByName.Limit_Other", "Other");
    lumfuzz::WriteCatalog(kLegendCatalog, legend);
    lumfuzz::WriteCatalog(kNameCatalog, lumfuzz::CatalogLine("All_Name", "L-All_Name"));
  }

  void MakeExtension() {
    lumfuzz::RegisterExtension();
    lumfuzz::ExtensionAttributes& given = lumfuzz::ExtensionAttributesGiven();
    given = lumfuzz::ExtensionAttributes();
    for (const Custom& c : kCustoms) {
      if (!_p.ConsumeBool()) continue;
      given.keys.push_back(c.key);
      given.labels.push_back(c.label);
      given.kinds.push_back(c.kind);
      given.quadrants.push_back(_p.ConsumeIntegralInRange<int>(1, 4));
    }
  }

  void FillBubble() {
    static const char* const kClasses[] = {lumfuzz::kExtensionClass, "", "NoSuchExtension"};
    _deco->SetExtensionClassName(Pick(_p, kClasses));
    static const char* const kValues[] = {"", "alpha", "Beta", "gamma", "Hugo", "nina", "Zoe", "x", "X"};
    static const char* const kAttributes[] = {"PLM_ExternalID", "V_version", "V_discipline",
                                              "V_maturity", "LOCKUSER", "V_user", "V_organization"};
    const int count = _p.ConsumeIntegralInRange<int>(0, 30);
    for (int i = 0; i < count; ++i) {
      if (_p.ConsumeIntegralInRange<int>(0, 11) == 0) {
        _results.Append(XALBaseUnknown_var());
        continue;
      }
      auto object = XALVar<lumref::ResultObject>::Adopt(lumref::ResultObject::Create());
      LUMFUZZ_CHECK(object, "a result object could not be allocated");
      for (const char* attribute : kAttributes)
        if (_p.ConsumeIntegralInRange<int>(0, 3) != 0)
          object->SetAttribute(attribute, Pick(_p, kValues));
      for (const char* date : {"C_modified", "C_created"})
        object->SetAttribute(
            date, std::to_string(kNow - _p.ConsumeIntegralInRange<int>(-100, 40 * 86400)).c_str());
      _results.Append(XALBaseUnknown_var(object));
    }
    _deco->SetResults(_results);
    // A result fetcher that is there, blocked, or missing.
    switch (_p.ConsumeIntegralInRange<int>(0, 2)) {
      case 0:
        break;
      default: {
        _fetcher = XALVar<lumotest::RecordingFetcher>::Adopt(lumotest::RecordingFetcher::Create());
        LUMFUZZ_CHECK(_fetcher, "a result fetcher could not be allocated");
        _fetcher->SetResults(_results);
        _blocked = _p.ConsumeBool();
        _fetcher->SetBlocked(_blocked);
        _values[0] = _p.ConsumeIntegral<int>();
        _values[1] = _p.ConsumeIntegral<int>();
        _fetcher->SetFetchValues(_values[0], _values[1]);
        _deco->SetResultFetcher(_fetcher.get());
      }
    }
  }

  bool WindowCompassInUse() const {
    return std::any_of(_compasses.begin(), _compasses.end(),
                       [](const Compass& c) { return c.onWindow; });
  }

  void DropWindowCompass() {
    if (WindowCompassInUse()) return;
    _window->SetCompass(nullptr);
    _windowCompass = nullptr;
    _windowModel = nullptr;
  }

  void NewWindowCompass() {
    if (WindowCompassInUse()) return;
    DropWindowCompass();
    _windowCompass =
        Make<XALPLMCompass>(_viewer, XALString("window"), 0);
    LUMFUZZ_CHECK(_windowCompass, "the window's compass could not be allocated");
    _window->SetCompass(_windowCompass.get());
  }

  /// The window's compass view when InitCompass would take it.
  XALPLMCompass* CurrentWindowCompass() const {
    XALFrmLayout* layout = XALFrmLayout::GetCurrentLayout();
    XALFrmWindow* window = layout ? layout->GetCurrentWindow() : nullptr;
    return window ? XALPLMCompass::GetCompass(window) : nullptr;
  }

  // --- the actions ---------------------------------------------------------

  void Act() {
    switch (_p.ConsumeIntegralInRange<int>(0, 15)) {
      case 0:
        Create();
        break;
      case 1:
        if (Compass* c = PickCompass()) Init(*c);
        break;
      case 2:
        if (Compass* c = PickCompass()) Forward(*c);
        break;
      case 3:
        ChangeSelection();
        break;
      case 4:
        SelectedObjects();
        break;
      case 5:
        ShowLegend(_p.ConsumeIntegralInRange<int>(-1, 6), _p.ConsumeBool());
        break;
      case 6:
      case 7:
        ActivateEntry();
        break;
      case 8:
        FetcherOperation();
        break;
      case 9:
        ReleaseSomething();
        break;
      case 10:
        xalhost::RunDelayedDestructions();
        break;
      case 11:
        if (_p.ConsumeBool())
          NewWindowCompass();
        else
          DropWindowCompass();
        break;
      case 12:
        LoadAgainAndUnload();
        break;
      case 13:
        UnloadWhileAlive();
        break;
      case 14:
        _deco->SetCurrentAttributeCode(Pick(_p, kCodes));
        break;
      default:
        ShowLegend(_p.ConsumeIntegralInRange<int>(1, 4), true);
        break;
    }
  }

  static constexpr int kCodes[] = {-1, 0, 1, 2, 30, 31, 32, 40, 41, 42, 50};

  Compass* PickCompass() {
    if (_compasses.empty()) return nullptr;
    return &_compasses[_p.ConsumeIntegralInRange<std::size_t>(0, _compasses.size() - 1)];
  }

  void Create() {
    if (_compasses.size() >= 3) return;
    static const char* const kOthers[] = {"XALLUMBubbleCompassFilterBubble",
                                          "XALLUMBubbleCompassLegendBubble",
                                          "XALLUMBubbleCompassModel", "xallumbubblecompass"};
    void* out = nullptr;
    LUMFUZZ_CHECK(XALInstantiateComponent(Pick(_p, kOthers), CLSID_XALBaseUnknown, &out) < 0 &&
                      out == nullptr,
                  "a class other than the bubble compass was made by name");
    LUMFUZZ_CHECK(
        XALInstantiateComponent("XALLUMBubbleCompass", IID_XALILUMBubbleCompass, &out) >= 0 && out,
        "the bubble compass was not made by name");
    Compass made;
    made.compass = XALVar<XALILUMBubbleCompass>::Adopt(static_cast<XALILUMBubbleCompass*>(out));
    // Nothing works before InitCompass.
    LUMFUZZ_CHECK(made.compass->SetMode(1) < 0 && made.compass->Refresh() < 0,
                  "a compass answered before InitCompass");
    _compasses.push_back(std::move(made));
  }

  void Init(Compass& c) {
    XALPLMCompass* view = CurrentWindowCompass();
    XALCSO* set = _p.ConsumeIntegralInRange<int>(0, 4) ? _set.get() : nullptr;
    const ULONG setRefs = _set->GetRefCount();
    const XALPLMCompassModel* replaced = view ? view->GetModel() : nullptr;
    const bool replacedFollowed = replaced && replaced == _windowModel && _windowModelFollows;
    const HRESULT r = c.compass->InitCompass(_p.ConsumeIntegralInRange<int>(0, 5) ? _viewer : nullptr, set);
    if (c.initialized) return;  // a second InitCompass: whatever it answers, nothing breaks
    LUMFUZZ_CHECK(r >= 0, "InitCompass failed");
    c.initialized = true;
    c.onWindow = view != nullptr;
    // The new model keeps one reference on the set it follows; a model it
    // replaces on the window's view gives its own back.
    LUMFUZZ_CHECK(_set->GetRefCount() == setRefs + (set ? 1u : 0u) - (replacedFollowed ? 1u : 0u),
                  "InitCompass took " + std::to_string(_set->GetRefCount() - setRefs) +
                      " references on the set");
    if (!view) return;
    LUMFUZZ_CHECK(view->GetVisibility() == 1, "the window's compass is not shown");
    XALPLMCompassModel* model = view->GetModel();
    LUMFUZZ_CHECK(model != nullptr && std::string(model->IsA()) == "XALLUMBubbleCompassModel",
                  "the window's compass has no model of the plug-in");
    LUMFUZZ_CHECK(static_cast<bool>(XALVar<XALIPLMCompassFilter2>::Query(model->GetFilter().get())),
                  "the model's filter gives no legend");
    _windowModel = model;
    _windowModelFollows = set != nullptr;
  }

  void Forward(Compass& c) {
    switch (_p.ConsumeIntegralInRange<int>(0, 3)) {
      case 0: {
        const int mode = _p.ConsumeIntegralInRange<int>(-1, 5);
        const HRESULT r = c.compass->SetMode(mode);
        LUMFUZZ_CHECK(c.initialized == (r >= 0), "SetMode answered before InitCompass, or failed after");
        if (c.onWindow && mode >= 1 && mode <= 4)
          LUMFUZZ_CHECK(_windowCompass->GetCurrentMode() == mode, "the window's compass is not in the mode set");
        break;
      }
      case 1:
        LUMFUZZ_CHECK(c.compass->Refresh() < 0 || c.initialized, "Refresh answered before InitCompass");
        break;
      case 2:
        LUMFUZZ_CHECK(c.compass->SetAnchor(XALRepPath(), XALMathPointf{1, 2, 3}) < 0 || c.initialized,
                      "SetAnchor answered before InitCompass");
        break;
      default: {
        const int position = _p.ConsumeIntegralInRange<int>(-1, 4);
        LUMFUZZ_CHECK(c.compass->SetPosition(position) < 0 || c.initialized,
                      "SetPosition answered before InitCompass");
      }
    }
  }

  void ChangeSelection() {
    XALPLMCompassModel* model = FollowingModel();
    const int before = model ? model->GetSelectionChangeCount() : 0;
    switch (_p.ConsumeIntegralInRange<int>(0, 3)) {
      case 0:
        _set->AddElement(nullptr);
        break;
      case 1:
        _set->Empty();
        break;
      default:
        _set->AddElement(_element.get());
    }
    if (model)
      LUMFUZZ_CHECK(model->GetSelectionChangeCount() == before + 1,
                    "the model was not told of the change exactly once");
  }

  void SelectedObjects() {
    XALPLMCompassModel* model = FollowingModel();
    if (!model) return;
    XALRawCollPV objects;
    const ULONG refs = _element->GetRefCount();
    const HRESULT r = model->GetSelectedObjects(objects);
    const int size = _set->GetSize();
    int present = 0;
    for (int i = 1; i <= size; ++i) present += _set->GetElement(i) ? 1 : 0;
    if (size >= _limit) {
      LUMFUZZ_CHECK(r < 0 && objects.Size() == 0, "a selection at the limit was given");
    } else {
      LUMFUZZ_CHECK(r >= 0 && objects.Size() == present,
                    "the selection below the limit was not given whole");
      for (int i = 1; i <= objects.Size(); ++i)
        LUMFUZZ_CHECK(objects[i] == _element.get(), "a selected object that is not in the set");
      LUMFUZZ_CHECK(_element->GetRefCount() == refs + static_cast<ULONG>(present),
                    "the selected objects do not carry one reference each");
    }
    for (int i = 1; i <= objects.Size(); ++i) static_cast<XALBaseUnknown*>(objects[i])->Release();
  }

  /// The model on the window's view that the plug-in put there for the set.
  XALPLMCompassModel* FollowingModel() const {
    XALPLMCompassModel* model = _windowCompass ? _windowCompass->GetModel() : nullptr;
    return model && model == _windowModel && _windowModelFollows ? model : nullptr;
  }

  /// The filter of an initialized compass on the window's view, if any.
  XALBaseUnknown_var Filter() const {
    XALPLMCompassModel* model = _windowCompass ? _windowCompass->GetModel() : nullptr;
    return model ? model->GetFilter() : XALBaseUnknown_var();
  }

  void ShowLegend(int mode, bool keep) {
    XALBaseUnknown_var filter = Filter();
    if (!filter) return;
    auto filter2 = XALVar<XALIPLMCompassFilter2>::Query(filter.get());
    auto filter1 = XALVar<XALIPLMCompassFilter>::Query(filter.get());
    LUMFUZZ_CHECK(filter2 && filter1, "the filter does not give both legend forms");
    Legend legend{filter, {}};
    XALListValXALBaseUnknown_var handles;
    XALListValXALString names;
    handles.Append(XALBaseUnknown_var(_element.get()));
    const HRESULT r5 = filter2->GetLegend(XALPLMCompassMode(mode, 0), XALBaseUnknown_var(),
                                          handles, names, legend.entries);
    XALListValXALBaseUnknown_var handles4;
    XALListValXALString names4;
    handles4.Append(XALBaseUnknown_var(_element.get()));
    const HRESULT r4 =
        filter1->GetLegend(XALPLMCompassMode(mode, 0), XALBaseUnknown_var(), handles4, names4);
    LUMFUZZ_CHECK((r4 < 0) == (r5 < 0), "the two forms of GetLegend answer differently");
    LUMFUZZ_CHECK((r5 >= 0) == (mode >= 1 && mode <= 4), "GetLegend answered for mode " + std::to_string(mode));
    // Every line's flag is the decoration's legend state.
    const int code = _deco->CurrentAttributeCode();
    const std::string key = _deco->ActiveCustomKey().Std();
    for (int i = 1; i <= legend.entries.Size(); ++i) {
      auto entry = XALVar<XALIPLMCompassAttribute>::Query(legend.entries[i].get());
      LUMFUZZ_CHECK(entry, "a legend line is no legend entry");
      XALUnicodeString label;
      entry->GetLabel(label);
      const LineMeaning meaning = MeaningOf(lumfuzz::Utf8(label));
      LUMFUZZ_CHECK(meaning.code != -2, "a legend line labelled '" + lumfuzz::Utf8(label) + "'");
      // Inert lines are always active, an extension's line when the
      // decoration names its key, a built-in one when it names its code.
      const bool active = meaning.code == -1 ||
                          (meaning.code == 50 ? meaning.key == key : meaning.code == code);
      LUMFUZZ_CHECK((entry->IsActive() != 0) == active,
                    "the line '" + lumfuzz::Utf8(label) + "' is " +
                        (active ? "not active" : "active") + " against the decoration's state (" +
                        std::to_string(code) + ", '" + key + "')");
    }
    if (keep && _legends.size() < 4) _legends.push_back(std::move(legend));
  }

  void ActivateEntry() {
    if (_legends.empty()) return;
    Legend& legend = _legends[_p.ConsumeIntegralInRange<std::size_t>(0, _legends.size() - 1)];
    if (legend.entries.Size() == 0) return;
    auto entry = XALVar<XALIPLMCompassAttribute>::Query(
        legend.entries[_p.ConsumeIntegralInRange<int>(1, legend.entries.Size())].get());
    XALUnicodeString label;
    entry->GetLabel(label);
    const LineMeaning meaning = MeaningOf(lumfuzz::Utf8(label));
    const unsigned char wasActive = entry->IsActive();
    const int code = _deco->CurrentAttributeCode();
    const std::string key = _deco->ActiveCustomKey().Std();
    const std::vector<lumfuzz::SeenGroup> groups = lumfuzz::GroupsOf(*_deco);
    entry->Activate();
    const std::string what = "activating '" + lumfuzz::Utf8(label) + "': ";
    if (entry->IsActive() == wasActive) {
      LUMFUZZ_CHECK(_deco->CurrentAttributeCode() == code && _deco->ActiveCustomKey().Std() == key,
                    what + "a failed activation changed the legend state");
      const std::vector<lumfuzz::SeenGroup> after = lumfuzz::GroupsOf(*_deco);
      bool same = after.size() == groups.size();
      for (std::size_t g = 0; same && g < after.size(); ++g)
        same = after[g].members == groups[g].members && after[g].title16 == groups[g].title16;
      LUMFUZZ_CHECK(same, what + "a failed activation changed the groups");
      return;
    }
    if (!entry->IsActive()) {
      LUMFUZZ_CHECK(_deco->CurrentAttributeCode() == -1 && _deco->ActiveCustomKey().Std().empty() &&
                        _deco->Groups().Size() == 0,
                    what + "a reset left groups or the legend state");
      return;
    }
    LUMFUZZ_CHECK(_deco->CurrentAttributeCode() == meaning.code &&
                      _deco->ActiveCustomKey().Std() == (meaning.code == 50 ? meaning.key : ""),
                  what + "the activation is not recorded in the decoration");
    if (meaning.code == 50 && (meaning.kind == 0 || meaning.kind == 3)) return;
    const std::string fault = lumfuzz::CheckActivation(
        *_deco, lumfuzz::Handles(_results), meaning.code, meaning.key, meaning.kind,
        meaning.display, kNow, /*parentFlagged=*/false);
    LUMFUZZ_CHECK(fault.empty(), what + fault);
  }

  void FetcherOperation() {
    XALBaseUnknown_var filter = Filter();
    if (!filter) return;
    auto fetcher = XALVar<XALIPLMCompassFetcher>::Query(filter.get());
    LUMFUZZ_CHECK(fetcher, "the filter gives no fetcher");
    if (_fetcher) _fetcher->ClearCalls();
    const int op = _p.ConsumeIntegralInRange<int>(1, 9);
    const int value = _p.ConsumeIntegral<int>();
    int answer = 0;
    static const char* const kCommands[] = {"",
                                            "FetchCommand2",
                                            "FetchCommand1(1,0)",
                                            "FetchCommand4(0)",
                                            "FetchCommand3(0)",
                                            "",
                                            "GetFetchValue1",
                                            "GetFetchValue2",
                                            "",
                                            ""};
    switch (op) {
      case 1: fetcher->FetcherOperation1(); break;
      case 2: fetcher->FetcherOperation2(); break;
      case 3: fetcher->FetcherOperation3(); break;
      case 4: fetcher->FetcherOperation4(); break;
      case 5: fetcher->FetcherOperation5(value); break;
      case 6: answer = fetcher->FetcherOperation6(); break;
      case 7: answer = fetcher->FetcherOperation7(); break;
      case 8: answer = fetcher->FetcherOperation8(); break;
      default: fetcher->FetcherOperation9(); break;
    }
    const bool reaches = _fetcher && !_blocked && op <= 7;
    std::string command = kCommands[op];
    if (op == 5) command = "FetchCommand5(" + std::to_string(value) + ",0)";
    std::vector<std::string> calls;
    if (_fetcher)
      for (const std::string& call : _fetcher->Calls())
        if (call != "IsFetchBlocked") calls.push_back(call);
    const std::string where = "fetcher operation " + std::to_string(op) + ": ";
    if (reaches) {
      LUMFUZZ_CHECK(calls == std::vector<std::string>{command},
                    where + "the fetcher got " + std::to_string(calls.size()) + " calls, not " + command);
    } else {
      LUMFUZZ_CHECK(calls.empty(), where + "a blocked or unused fetcher got a call");
    }
    if (op == 6 || op == 7) {
      const int expected = reaches ? _values[op - 6] : 0;
      LUMFUZZ_CHECK(answer == expected, where + "answered " + std::to_string(answer));
    }
    if (op == 8) LUMFUZZ_CHECK(answer == 0, where + "answered " + std::to_string(answer));
  }

  void ReleaseSomething() {
    switch (_p.ConsumeIntegralInRange<int>(0, 2)) {
      case 0:
        if (!_compasses.empty())
          _compasses.erase(_compasses.begin() +
                           _p.ConsumeIntegralInRange<std::ptrdiff_t>(0, _compasses.size() - 1));
        break;
      case 1:
        if (!_legends.empty())
          _legends.erase(_legends.begin() +
                         _p.ConsumeIntegralInRange<std::ptrdiff_t>(0, _legends.size() - 1));
        break;
      default:
        if (!_legends.empty()) _legends.back().entries.RemoveAll(1);
    }
  }

  void LoadAgainAndUnload() {
    std::string error;
    xalhost::Plugin* again = xalhost::LoadPlugin(LUMO_PLUGIN_PATH, error);
    LUMFUZZ_CHECK(again == Plugin(), "loading the plug-in again gave another plug-in: " + error);
    LUMFUZZ_CHECK(xalhost::UnloadPlugin(again), "the extra load was not given back");
  }

  void UnloadWhileAlive() {
    if (_compasses.empty() && _legends.empty() && !(_windowCompass && _windowCompass->GetModel()) &&
        xalhost::PendingDelayedDestructions() == 0)
      return;
    const std::size_t lines = _diagnostics.Lines().size();
    LUMFUZZ_CHECK(!xalhost::UnloadPlugin(Plugin()),
                  "the plug-in was unloaded while its components live");
    LUMFUZZ_CHECK(_diagnostics.Lines().size() == lines + 1,
                  "the refused unload did not say why once");
    void* out = nullptr;
    LUMFUZZ_CHECK(XALInstantiateComponent("XALLUMBubbleCompass", IID_XALILUMBubbleCompass, &out) >= 0,
                  "the plug-in's class is gone after a refused unload");
    static_cast<XALILUMBubbleCompass*>(out)->Release();
  }

  // --- the end -------------------------------------------------------------

  void ReleaseEverything() {
    // In an order the input picks.
    while (!_compasses.empty() || !_legends.empty() || _windowCompass) {
      switch (_p.ConsumeIntegralInRange<int>(0, 2)) {
        case 0:
          if (!_compasses.empty()) _compasses.pop_back();
          break;
        case 1:
          if (!_legends.empty()) _legends.erase(_legends.begin());
          break;
        default:
          DropWindowCompass();
      }
      if (_p.remaining_bytes() == 0) {
        _compasses.clear();
        _legends.clear();
        DropWindowCompass();
      }
    }
    xalhost::RunDelayedDestructions();
    LUMFUZZ_CHECK(xalhost::PendingDelayedDestructions() == 0, "a delayed destruction is left");
  }

  void CheckNothingFollowsTheSet() {
    const int before = _element->AddRefs();
    _set->AddElement(nullptr);
    LUMFUZZ_CHECK(_element->AddRefs() == before, "a subscription on the set outlived its model");
    _set->Empty();
    LUMFUZZ_CHECK(_set->GetRefCount() == 1, "the set holds references of the plug-in");
    LUMFUZZ_CHECK(_element->GetRefCount() == 1, "an element holds references of the plug-in");
  }

  FuzzedDataProvider& _p;
  const lumfuzz::QuietDiagnostics& _diagnostics;
  lumref::QueryDeco* _deco = nullptr;
  bool _blocked = false;
  int _values[2] = {};
  XALListValXALBaseUnknown_var _results;
  XALVar<lumotest::RecordingFetcher> _fetcher;
  XALVar<XALCSO> _set;
  XALVar<CountingElement> _element;
  XALVizViewer* _viewer = nullptr;
  XALFrmWindow* _window = nullptr;
  XALVar<XALPLMCompass> _windowCompass;
  /// The model the last InitCompass put on the window's view, and whether
  /// it was given the set.
  const XALPLMCompassModel* _windowModel = nullptr;
  bool _windowModelFollows = false;
  int _limit = 0;
  std::vector<Compass> _compasses;
  std::vector<Legend> _legends;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Plugin();
  {
    lumfuzz::QuietDiagnostics diagnostics;
    FuzzedDataProvider provider(data, size);
    Run(provider, diagnostics).Go();
  }
  xalhost::UseSystemClock();
  lumfuzz::CheckNoLiveComponents();
  return 0;
}
