// Legend construction with a legend extension whose four collections (keys,
// labels, kinds, quadrants) have random lengths and contents, catalogs with
// labels present, empty or missing, and a random compass mode and legend
// state. The legend must be exactly the extension's entries for the mode
// (only the positions present in all four collections) followed by the
// mode's built-in entries, each with its label, code, key and active flag.
// Then every extension entry is activated on a small bubble: the entry turns
// active exactly when the decoration records it, a failed activation changes
// nothing, and the next legend shows the entry that the decoration records.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "filter/LegendConstruction.h"
#include "filter/XALLUMBubbleCompassFilterBubble.h"
#include "fuzz/FuzzSupport.h"
#include "legend/XALLUMBubbleCompassLegendBubble.h"
#include "reference/host/XALHostControl.h"

namespace {

// Each input is turned by one Run into catalogs, extension collections, a decoration state and
// query results, all drawn from the same provider in a fixed order. A model, Expected, works out
// the lines from those inputs, and Compare holds the real legend against it. The extension is
// created by class name through a factory without arguments, so its contents reach it through the
// global g_collections, which must be filled before a legend is built. Activate compares the
// decoration before and after each activation, and Expected reads the decoration afresh, so later
// legends are judged by its new state.
constexpr const char* kExtensionClass = "FuzzLegendExtension";
constexpr const char* kLegendCatalog = "XALLUMBubbleCompassLegendBubble";
constexpr const char* kNameCatalog = "XALOrvexSearchCompassLegendBubble";
constexpr std::int64_t kNow = 1717243200;

// What the extension gives, set for each input.
struct Collections {
  std::vector<std::string> keys;
  std::vector<std::string> labels;
  std::vector<int> kinds;
  std::vector<int> quadrants;
};
// Global because the factory takes no arguments; set by MakeCollections and emptied after each
// input, so nothing carries over to the next one.
Collections g_collections;

class FuzzExtension : public XALILUMBubbleLegendExtension {
 public:
  const XALMetaClass* GetMetaObject() const override {
    return XALILUMBubbleLegendExtension::MetaObject();
  }
  // Hands out the four lists as they are, even with unequal lengths; cutting them to the shortest
  // is left to the code under test.
  HRESULT GetLegendAttributes(XALListValXALString& keys, XALListValXALUnicodeString& labels,
                              XALRawCollint& kinds, XALRawCollint& quadrants) override {
    // Keys go with their explicit length, since random ones may hold a zero byte. Labels go as C
    // strings and end at the first zero byte, which Expected copies by converting them the same
    // way.
    for (const std::string& key : g_collections.keys)
      keys.Append(XALString(key.c_str(), static_cast<int>(key.size())));
    for (const std::string& label : g_collections.labels)
      labels.Append(XALUnicodeString(label.c_str()));
    for (int kind : g_collections.kinds) kinds.Append(kind);
    for (int quadrant : g_collections.quadrants) quadrants.Append(quadrant);
    return S_OK;
  }

 protected:
  ~FuzzExtension() override = default;
};

XALBaseUnknown* MakeFuzzExtension() { return new FuzzExtension; }

// "K1" and "k1" differ only in case, so a key comparison that ignored case would mark the wrong
// line active. Picks may repeat, which gives duplicate keys.
const char* const kKeys[] = {"K1",       "K2",        "K3", "k1", "", "V_version", "PLM_ExternalID",
                             "LOCKUSER", "C_modified"};
const char* const kLabels[] = {"Project", "", "Review", "Zone \xc3\xa9", "{1}", "Empty"};
// 0 makes an inert line; 1, 5, 17, 28 and 76 are the kinds for which Activate expects a grouping;
// the rest have none.
const int kKinds[] = {0, 1, 5, 17, 28, 76, 2, -1, 1000};
const int kQuadrants[] = {0, 1, 2, 3, 4, 5, -1};
const int kCodes[] = {-1, 0, 1, 2, 30, 31, 32, 40, 41, 42, 50, 7};

template <class T, std::size_t N>
const T& Pick(FuzzedDataProvider& p, const T (&table)[N]) {
  return table[p.ConsumeIntegralInRange<std::size_t>(0, N - 1)];
}

/// A catalog text: missing (not written), empty, or a text.
struct Text {
  bool present = false;
  std::string text;
};

// A quarter of the draws give a missing text, a quarter an empty one and half the given text.
Text PickText(FuzzedDataProvider& p, const std::string& text) {
  switch (p.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      return {};
    case 1:
      return {true, ""};
    default:
      return {true, text};
  }
}

/// One legend line as the checks expect it.
struct Line {
  std::string label;
  int code;
  int active;
  std::string key;
};

struct Builtin {
  const char* key;
  int code;
  int mode;
};
// The order matters twice: Expected emits the lines of a mode in this order, and
// NoInformationLabel reads the text at index 7. The entry with code 0 takes its text from the name
// catalog, the others from the legend catalog.
const Builtin kBuiltins[] = {
    {"North_Lock", 40, 1},      {"North_User", 41, 1},    {"North_Organization", 42, 1},
    {"All_Name", 0, 2},         {"South_Version", 30, 2}, {"South_Maturity", 32, 2},
    {"South_Type", 31, 2},      {"NoInformation", -1, 3}, {"West_DateModified", 1, 4},
    {"West_DateCreated", 2, 4},
};

class Run {
 public:
  explicit Run(FuzzedDataProvider& p) : _p(p) {}

  void Go() {
    // The clock is pinned so that the times FillResults derives from kNow keep the same age on
    // every replay.
    xalhost::SetClock(kNow);
    MakeCatalogs();
    MakeCollections();
    lumfuzz::Bubble bubble;
    lumref::QueryDeco& deco = bubble.Deco();
    // Half of the picks name the registered class. The others must yield no extension entries at
    // all.
    static const char* const kClasses[] = {kExtensionClass,   kExtensionClass, kExtensionClass, "",
                                           "NoSuchExtension", "../lib"};
    _className = Pick(_p, kClasses);
    deco.SetExtensionClassName(_className.c_str());
    deco.SetCurrentAttributeCode(Pick(_p, kCodes));
    deco.SetActiveCustomKey(Pick(_p, kKeys));
    FillResults(deco);
    // Half of the inputs stay in 0 to 5, where entries can match; the other half try any int,
    // which mostly matches nothing.
    const int mode =
        _p.ConsumeBool() ? _p.ConsumeIntegralInRange<int>(0, 5) : _p.ConsumeIntegral<int>();

    auto filter =
        Make<XALLUMBubbleCompassFilterBubble>();
    LUMFUZZ_CHECK(filter, "the filter bubble could not be allocated");

    // The extension's entries alone.
    {
      XALListValXALBaseUnknown_var legend;
      const HRESULT r =
          AddExtensionLegendEntries(filter.get(), XALPLMCompassMode(mode, 0), legend,
                                    deco.ActiveCustomKey(), deco.ExtensionClassName());
      // E_FAIL is the expected result for every input, even when entries were appended, so the
      // list is still compared afterwards.
      LUMFUZZ_CHECK(r == E_FAIL, "AddExtensionLegendEntries did not give E_FAIL");
      Compare(legend, Expected(mode, deco, /*builtins=*/false), "the extension's entries");
    }

    // The whole legend through the filter bubble, then each extension entry
    // activated (and activated again when that made it active).
    XALListValXALBaseUnknown_var legend = Legend(*filter, mode, deco);
    for (int i = 1; i <= legend.Size(); ++i) {
      auto* entry = dynamic_cast<XALLUMBubbleCompassLegendBubble*>(legend[i].get());
      LUMFUZZ_CHECK(entry != nullptr, "a legend line is not a legend entry");
      // Built-in entries with other codes are skipped. The built-in NoInformation line has the
      // inert code, so it is activated too and must change nothing.
      if (entry->GetAttributeCode() != XALLUMCodeCustom &&
          entry->GetAttributeCode() != XALLUMCodeInert)
        continue;
      // Zero, one or two activations: the first false draw ends the loop. A second one on an entry
      // that has become active exercises the reset.
      for (int again = 0; again < 2 && _p.ConsumeBool(); ++again) Activate(*entry, deco);
      // The new legend is checked inside the call and dropped; the loop goes on with the entries
      // of the first legend.
      Legend(*filter, mode, deco);
    }
    // Entries and filter are let go while the bubble still exists.
    legend.RemoveAll(1);
    filter = nullptr;
  }

 private:
  void MakeCatalogs() {
    std::string legendText;
    _texts.clear();
    for (const Builtin& builtin : kBuiltins) {
      Text text = PickText(_p, std::string(builtin.key) + " label");
      // Stored even when missing, so that _texts keeps the same indexes as kBuiltins.
      _texts.push_back(text);
      if (!text.present) continue;
      std::string line = lumfuzz::CatalogLine(builtin.key, text.text);
      if (builtin.code == 0)
        _nameText += line;
      else
        legendText += line;
    }
    // Texts the groupings need, so that activations can succeed.
    legendText += lumfuzz::CatalogLine("EmptyString", "(empty)");
    legendText += lumfuzz::CatalogLine("GroupByName.Size", "2");
    legendText += lumfuzz::CatalogLine("GroupByName.Limit_Start_1", "A");
    legendText += lumfuzz::CatalogLine("GroupByName.Limit_End_1", "M");
    legendText += lumfuzz::CatalogLine("GroupByName.Limit_Start_2", "N");
    legendText += lumfuzz::CatalogLine("GroupByName.Limit_End_2", "Z");
    legendText += lumfuzz::CatalogLine("GroupByName.Limit_Other", "Other");
    // Each catalog is absent for one input in eight, whatever texts were drawn for it, so the
    // model has to test the flag as well as the text.
    _legendCatalog = _p.ConsumeIntegralInRange<int>(0, 7) != 0;
    _nameCatalog = _p.ConsumeIntegralInRange<int>(0, 7) != 0;
    if (_legendCatalog)
      lumfuzz::WriteCatalog(kLegendCatalog, legendText);
    else
      lumfuzz::RemoveCatalog(kLegendCatalog);
    if (_nameCatalog)
      lumfuzz::WriteCatalog(kNameCatalog, _nameText);
    else
      lumfuzz::RemoveCatalog(kNameCatalog);
  }

  void MakeCollections() {
    Collections c;
    const int length = _p.ConsumeIntegralInRange<int>(0, 12);
    // With a common length of 5 and a separate draw of 3 for the kinds, only the first three
    // positions are complete and can give entries.
    auto size = [&] {
      // Mostly the same length, sometimes shorter or longer.
      return _p.ConsumeIntegralInRange<int>(0, 3) == 0 ? _p.ConsumeIntegralInRange<int>(0, 14)
                                                       : length;
    };
    const int keys = size(), labels = size(), kinds = size(), quadrants = size();
    // One key in eight is random bytes, up to six, instead of a table entry; labels and kinds mix
    // in random values at the same rate.
    for (int i = 0; i < keys; ++i)
      c.keys.push_back(_p.ConsumeIntegralInRange<int>(0, 7) ? Pick(_p, kKeys)
                                                            : _p.ConsumeRandomLengthString(6));
    for (int i = 0; i < labels; ++i)
      c.labels.push_back(_p.ConsumeIntegralInRange<int>(0, 7) ? Pick(_p, kLabels)
                                                              : _p.ConsumeRandomLengthString(6));
    for (int i = 0; i < kinds; ++i)
      c.kinds.push_back(_p.ConsumeIntegralInRange<int>(0, 7) ? Pick(_p, kKinds)
                                                             : _p.ConsumeIntegral<int>());
    for (int i = 0; i < quadrants; ++i) c.quadrants.push_back(Pick(_p, kQuadrants));
    g_collections = c;
  }

  // Builds up to 20 rows, about one in ten of them null, so that groupings meet gaps, missing
  // attributes and lists too short to group.
  void FillResults(lumref::QueryDeco& deco) {
    static const char* const kValues[] = {"", "Alma", "dora", "Emil", "x", "X", "y"};
    XALListValXALBaseUnknown_var results;
    const int count = _p.ConsumeIntegralInRange<int>(0, 20);
    for (int i = 0; i < count; ++i) {
      if (_p.ConsumeIntegralInRange<int>(0, 9) == 0) {
        results.Append(XALBaseUnknown_var());
        continue;
      }
      auto object = XALVar<lumref::ResultObject>::Adopt(lumref::ResultObject::Create());
      LUMFUZZ_CHECK(object, "a result object could not be allocated");
      for (const char* key : kKeys) {
        if (!*key || !_p.ConsumeBool()) continue;
        // C_modified, when set, is always a time; other keys get a time or a word. Times run from
        // 100 seconds after kNow back to 40 days before it.
        if (std::string(key) == "C_modified" || _p.ConsumeBool())
          object->SetAttribute(
              key,
              XALUnicodeString(
                  std::to_string(kNow - _p.ConsumeIntegralInRange<int>(-100, 40 * 86400)).c_str()));
        else
          object->SetAttribute(key, XALUnicodeString(Pick(_p, kValues)));
      }
      results.Append(XALBaseUnknown_var(object));
    }
    deco.SetResults(results);
  }

  // Index 7 is NoInformation in kBuiltins. A missing catalog, a missing text and an empty text all
  // give an empty label.
  std::string NoInformationLabel() const {
    const Text& text = _texts[7];
    return _legendCatalog && text.present ? text.text : std::string();
  }

  // The active flags come from the decoration as it is at the call, so call this after the
  // activation whose effect is to be checked.
  std::vector<Line> Expected(int mode, lumref::QueryDeco& deco, bool builtins) const {
    std::vector<Line> lines;
    const Collections& c = g_collections;
    if (mode != 0 && _className == kExtensionClass) {
      // Positions past the end of the shortest collection are ignored, which also keeps the
      // indexing below in range.
      const std::size_t count =
          std::min({c.keys.size(), c.labels.size(), c.kinds.size(), c.quadrants.size()});
      for (std::size_t i = 0; i < count; ++i) {
        if (c.quadrants[i] != mode) continue;
        // Kind 0 drops the extension's own label for the NoInformation text and is always active,
        // but keeps its key. Other kinds are active when their key equals the active key exactly,
        // so duplicates of that key are all active.
        if (c.kinds[i] == 0)
          lines.push_back({NoInformationLabel(), XALLUMCodeInert, 1, c.keys[i]});
        else
          lines.push_back({lumfuzz::Utf8(XALUnicodeString(c.labels[i].c_str())), XALLUMCodeCustom,
                           c.keys[i] == deco.ActiveCustomKey().Std() ? 1 : 0, c.keys[i]});
      }
    }
    // Without the legend catalog no built-in line is expected, not even the one whose text is in
    // the name catalog.
    if (!builtins || !_legendCatalog) return lines;
    for (std::size_t b = 0; b < std::size(kBuiltins); ++b) {
      const Builtin& builtin = kBuiltins[b];
      const Text& text = _texts[b];
      if (builtin.mode != mode || !text.present || text.text.empty()) continue;
      if (builtin.code == 0 && !_nameCatalog) continue;
      // With current code 41 in mode 1, North_User is active while North_Lock and
      // North_Organization are not. An inert line is active whatever the current code.
      const int active =
          builtin.code == XALLUMCodeInert || builtin.code == deco.CurrentAttributeCode();
      lines.push_back({text.text, builtin.code, active, ""});
    }
    return lines;
  }

  static void Compare(const XALListValXALBaseUnknown_var& legend, const std::vector<Line>& expected,
                      const std::string& what) {
    // Checked first, because the loop uses the legend's size to index the expected lines. XAL
    // lists count from 1, the vector from 0.
    LUMFUZZ_CHECK(legend.Size() == static_cast<int>(expected.size()),
                  what + ": " + std::to_string(legend.Size()) + " lines, not " +
                      std::to_string(expected.size()));
    for (int i = 1; i <= legend.Size(); ++i) {
      auto* entry = dynamic_cast<XALLUMBubbleCompassLegendBubble*>(legend[i].get());
      LUMFUZZ_CHECK(entry != nullptr, what + ": a line is not a legend entry");
      const Line& line = expected[static_cast<std::size_t>(i - 1)];
      XALUnicodeString label;
      LUMFUZZ_CHECK(entry->GetLabel(label) == S_OK, what + ": GetLabel failed");
      const std::string at = what + ", line " + std::to_string(i) + ": ";
      LUMFUZZ_CHECK(lumfuzz::Utf8(label) == line.label,
                    at + "label '" + lumfuzz::Utf8(label) + "', not '" + line.label + "'");
      LUMFUZZ_CHECK(entry->GetAttributeCode() == line.code, at + "wrong code");
      LUMFUZZ_CHECK(entry->IsActive() == line.active, at + "wrong active flag");
      LUMFUZZ_CHECK(entry->GetKey().Std() == line.key, at + "wrong key");
    }
  }

  // Each list starts with a leftover element. The two side lists must come back empty, and a null
  // left in the legend would fail the count or the cast in Compare.
  XALListValXALBaseUnknown_var Legend(XALLUMBubbleCompassFilterBubble& filter, int mode,
                                      lumref::QueryDeco& deco) const {
    XALListValXALBaseUnknown_var handles;
    XALListValXALString names;
    XALListValXALBaseUnknown_var legend;
    handles.Append(XALBaseUnknown_var());
    names.Append(XALString("stale"));
    legend.Append(XALBaseUnknown_var());
    filter.GetLegend(XALPLMCompassMode(mode, 0), XALBaseUnknown_var(), handles, names, legend);
    LUMFUZZ_CHECK(handles.Size() == 0 && names.Size() == 0, "GetLegend left its other lists");
    Compare(legend, Expected(mode, deco, /*builtins=*/true), "the legend");
    return legend;
  }

  // Takes a snapshot, activates, then tells by the entry's flag which case applies: unchanged
  // means inert or failed, newly set means activated, newly cleared means reset.
  void Activate(XALLUMBubbleCompassLegendBubble& entry, lumref::QueryDeco& deco) const {
    const int code = deco.CurrentAttributeCode();
    const std::string key = deco.ActiveCustomKey().Std();
    const int groups = deco.Groups().Size();
    // Kept only to compare identity, so a group list rebuilt with the same size is noticed too.
    // Element 1 exists only when the list is not empty.
    const XALBaseUnknown* firstGroup = groups ? deco.Groups()[1].get() : nullptr;
    const unsigned char wasActive = entry.IsActive();
    entry.Activate();
    if (entry.GetAttributeCode() == XALLUMCodeInert) {
      LUMFUZZ_CHECK(entry.IsActive() == wasActive, "an inert entry changed its flag");
      LUMFUZZ_CHECK(deco.CurrentAttributeCode() == code && deco.ActiveCustomKey().Std() == key,
                    "an inert entry changed the legend state");
      return;
    }
    if (entry.IsActive() == wasActive) {
      // Nothing happened: the decoration is as it was.
      LUMFUZZ_CHECK(deco.CurrentAttributeCode() == code && deco.ActiveCustomKey().Std() == key,
                    "a failed activation changed the legend state");
      LUMFUZZ_CHECK(
          deco.Groups().Size() == groups && (groups == 0 || deco.Groups()[1].get() == firstGroup),
          "a failed activation changed the groups");
      if (wasActive) {
        // An active entry that stays active is accepted only with fewer than two results; null
        // rows count towards that size.
        LUMFUZZ_CHECK(deco.GetResults().Size() < 2, "a reset with results to show failed");
      } else {
        // A custom entry fails only when no attribute has its key, its kind
        // has no grouping, or there was nothing to group.
        const Collections& c = g_collections;
        const std::size_t count =
            std::min({c.keys.size(), c.labels.size(), c.kinds.size(), c.quadrants.size()});
        for (std::size_t i = 0; i < count; ++i) {
          // The first position with this key decides, whatever its quadrant. If K1 has kind 2
          // first and kind 5 later, kind 2 is used and the failure is accepted.
          if (c.keys[i] != entry.GetKey().Std()) continue;
          const int kind = c.kinds[i];
          const bool grouping = kind == 1 || kind == 5 || kind == 17 || kind == 28 || kind == 76;
          // A kind with a grouping may fail only with fewer than two results, with nothing but
          // null rows, or, for kind 1, without the legend catalog that holds the GroupByName
          // texts.
          LUMFUZZ_CHECK(!grouping || deco.GetResults().Size() < 2 || NonNull(deco) == 0 ||
                            (kind == 1 && !_legendCatalog),
                        "a custom activation of kind " + std::to_string(kind) + " failed");
          break;
        }
      }
      return;
    }
    if (entry.IsActive()) {
      LUMFUZZ_CHECK(deco.CurrentAttributeCode() == XALLUMCodeCustom &&
                        deco.ActiveCustomKey().Std() == entry.GetKey().Std(),
                    "an activated entry is not recorded in the decoration");
      LUMFUZZ_CHECK(deco.Groups().Size() > 0, "an activated entry shows no group");
    } else {
      // A reset must leave the inert code, an empty key and no groups, not the state from before
      // the activation.
      LUMFUZZ_CHECK(
          deco.CurrentAttributeCode() == XALLUMCodeInert && deco.ActiveCustomKey().Std().empty(),
          "a reset entry left the legend state");
      LUMFUZZ_CHECK(deco.Groups().Size() == 0, "a reset left groups");
    }
  }

  // Counts the rows that are not null, since Size alone would take a list of nulls for something
  // to group.
  static int NonNull(lumref::QueryDeco& deco) {
    int n = 0;
    for (int i = 1; i <= deco.GetResults().Size(); ++i)
      if (deco.GetResults()[i]) ++n;
    return n;
  }

  FuzzedDataProvider& _p;
  // Parallel to kBuiltins, one text for each entry.
  std::vector<Text> _texts;
  std::string _nameText;
  bool _legendCatalog = true;
  bool _nameCatalog = true;
  // The drawn class name, kept here so that Expected need not ask the decoration for it.
  std::string _className;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The static initializer registers the factory once per process, before the first Run needs the
  // class.
  static const bool registered = [] {
    XALFillDictionary::RegisterFunctionCreation(kExtensionClass, MakeFuzzExtension);
    return true;
  }();
  (void)registered;
  {
    lumfuzz::QuietDiagnostics diagnostics;
    FuzzedDataProvider provider(data, size);
    Run(provider).Go();
    g_collections = Collections();
  }
  // Restores the clock that Go pinned. The component check has to come after the inner block, when
  // the locals of the run are gone and whatever is still alive is a leak.
  xalhost::UseSystemClock();
  lumfuzz::CheckNoLiveComponents();
  return 0;
}
