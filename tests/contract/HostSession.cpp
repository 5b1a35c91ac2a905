// One host session on the built plug-in, written out as a transcript: the
// plug-in is loaded through the host it was started with, a bubble is filled
// with results, and every entry of the four quadrants' legends, a custom
// attribute of each kind among them, is activated (regrouping the bubble)
// and activated again (ungrouping it), first with the
// bundled catalogs, then with a catalog that asks for more name ranges than
// the plug-in reads and names a collation locale nobody knows.
//
//   host-session PLUGIN TRANSCRIPT full|contract-only
//
// Built twice: linked with the reference host and bubble, and linked with the
// same libraries built with only the operations of the host's contract
// (XAL_CONTRACT_ONLY: no diagnostics call, no list Reserve). The two
// transcripts must be the same. The last argument says which host this is;
// the program checks that the host it runs in is that one, and that the
// plug-in's diagnostics reached the full host and, in the other, were left
// out without a trace. Exit status 0 when all went as expected, 1 otherwise
// (the reason on standard error).
#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "compass/XALILUMBubbleCompass.h"
#include "host/LUMOrvexBubble.h"
#include "host/XALPLMCompass.h"
#include "host/XALVar.h"
#include "reference/bubble/LUMBubbleReference.h"
#include "reference/host/XALHostControl.h"
#include "tests/support/common/TempCatalogFolder.h"
#include "tests/support/common/Text.h"

namespace {

using lumosupport::Utf8;

constexpr std::int64_t kNow = 1717243200;  // 2024-06-01 12:00:00 UTC
/// The legend extension of the session's bubble: one custom attribute of
/// each kind that has a grouping, in the quadrant without built-in entries.
constexpr const char* kExtension = "LUMContractSessionExtension";

void RegisterExtension() {
  lumref::RegisterLegendExtension(
      kExtension, {{"PLM_ExternalID", XALUnicodeString("Custom name ranges"), 1, 3},
                   {"V_version", XALUnicodeString("Custom chunks"), 5, 3},
                   {"C_created", XALUnicodeString("Custom dates"), 17, 3},
                   {"V_discipline", XALUnicodeString("Custom values"), 28, 3},
                   {"LOCKUSER", XALUnicodeString("Custom lock"), 76, 3}});
}

bool Fail(const std::string& why) {
  std::fprintf(stderr, "host-session: %s\n", why.c_str());
  return false;
}

/// The symbols of the reference host's two additions.
constexpr const char* kAdditions[] = {
    "_Z19XALReportDiagnosticRK9XALString",
    "_ZN10XALListValI6XALVarI14XALBaseUnknownEE7ReserveEi",
};

int CountLoaded(const char* fileStem) {
  struct Count {
    const char* stem;
    int n;
  } count{fileStem, 0};
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto* c = static_cast<Count*>(data);
        if (info->dlpi_name && std::string(info->dlpi_name).find(c->stem) != std::string::npos)
          ++c->n;
        return 0;
      },
      &count);
  return count.n;
}

/// The host the program runs in is the one it was built for: the additions
/// are there in the full host and missing from the other, and one host
/// library is loaded, whatever the plug-in was linked against.
bool CheckHost(bool full) {
  for (const char* symbol : kAdditions) {
    const bool present = dlsym(RTLD_DEFAULT, symbol) != nullptr;
    if (present != full)
      return Fail(std::string(symbol) + (present ? " is in the host" : " is not in the host"));
  }
  if (CountLoaded("libXALHost.so") != 1) return Fail("not exactly one libXALHost is loaded");
  if (CountLoaded("libLUMOrvexBubble.so") != 1)
    return Fail("not exactly one libLUMOrvexBubble is loaded");
  return true;
}

/// Forty results with every attribute a legend entry groups by.
XALListValXALBaseUnknown_var MakeResults() {
  static const char* const kNames[] = {"Axle",   "bracket", "Cam",    "Ébauche", "gear",
                                       "Hinge",  "jack",    "Lever",  "Nut",     "Öse",
                                       "piston", "Quill",   "Rotor",  "shaft",   "Tappet",
                                       "Valve",  "washer",  "Yoke",   "zip",     "42-Bolt"};
  static const char* const kUsers[] = {"", "alice", "", "bob", "carol"};
  static const char* const kMaturity[] = {"IN_WORK", "FROZEN", "RELEASED"};
  static const std::int64_t kAges[] = {60, 7200, 3 * 86400, 20 * 86400, 90 * 86400};
  XALListValXALBaseUnknown_var results;
  for (int i = 0; i < 40; ++i) {
    auto result = XALVar<lumref::ResultObject>::Adopt(lumref::ResultObject::Create());
    if (!result) return {};
    const std::string name = std::string(kNames[i % 20]) + "-" + std::to_string(i);
    auto set = [&](const char* attribute, const std::string& value) {
      result->SetAttribute(attribute, XALUnicodeString(value.c_str()));
    };
    set("PLM_ExternalID", name);
    set("V_version", std::string(1, static_cast<char>('A' + i % 4)));
    set("V_discipline", i % 3 == 0 ? "Mechanical" : "Electrical");
    set("V_maturity", kMaturity[i % 3]);
    set("LOCKUSER", kUsers[i % 5]);
    set("V_user", i % 2 == 0 ? "alice" : "bob");
    set("V_organization", i % 4 == 0 ? "Plant" : "Design");
    set("C_modified", std::to_string(kNow - kAges[i % 5]));
    set("C_created", std::to_string(kNow - kAges[(i + 2) % 5] - 86400));
    results.Append(XALBaseUnknown_var(result.get()));
  }
  return results;
}

/// Each entry of each legend activated and activated again, the bubble
/// written after each step.
bool Tour(lumref::QueryDeco& deco, XALPLMCompass& view, std::ostream& out) {
  auto filter = XALVar<XALIPLMCompassFilter2>::Query(view.GetModel()->GetFilter().get());
  if (!filter) return Fail("the compass model has no legend filter");
  for (int mode = 1; mode <= 4; ++mode) {
    XALListValXALBaseUnknown_var handles, legend;
    XALListValXALString names;
    filter->GetLegend(XALPLMCompassMode(mode, 0), XALBaseUnknown_var(), handles, names, legend);
    out << "mode " << mode << ": " << legend.Size() << " entries\n";
    for (int i = 1; i <= legend.Size(); ++i) {
      auto entry = XALVar<XALIPLMCompassAttribute>::Query(legend[i].get());
      if (!entry) return Fail("a legend entry is not an attribute");
      XALUnicodeString label;
      entry->GetLabel(label);
      for (const char* step : {"activated", "activated again"}) {
        entry->Activate();
        out << "[" << Utf8(label) << "] " << step << ": active " << int{entry->IsActive()}
            << ", attribute code " << deco.CurrentAttributeCode() << ", name ranges "
            << int{deco.GroupedByNameRange()} << "\n"
            << lumref::RenderBubble(&deco);
        for (int g = 1; g <= deco.Groups().Size(); ++g) {
          auto* group = dynamic_cast<lumref::BubbleGroup*>(deco.Groups()[g].get());
          if (!group) continue;
          out << "  group " << g << " holds";
          for (int j = 1; j <= group->Objects().Size(); ++j) {
            auto* object = dynamic_cast<lumref::ResultObject*>(group->Objects()[j].get());
            out << " " << (object ? object->DisplayName() : "?");
          }
          out << "\n";
        }
      }
    }
  }
  return true;
}

/// The session on the window's compass view, with the bubble showing `deco`.
bool Session(lumref::QueryDeco& deco, std::ostream& out) {
  XALLUMBubbleView bubble;
  bubble.SetCurrentQueryDeco(&deco);
  const lumref::BubbleViewScope showing(&bubble);
  XALVizViewer viewer("viewer");
  XALFrmWindow window;
  XALFrmLayout layout;
  auto view = Make<XALPLMCompass>(&viewer, "compass", 0);
  auto selection = Make<XALCSO>();
  if (!view || !selection) return Fail("out of memory");
  window.SetCompass(view.get());
  layout.SetCurrentWindow(&window);
  XALFrmLayout::SetCurrentLayout(&layout);

  const bool ok = [&] {
    void* made = nullptr;
    if (XALInstantiateComponent("XALLUMBubbleCompass", IID_XALILUMBubbleCompass, &made) < 0)
      return Fail("the host makes no XALLUMBubbleCompass");
    auto compass = XALVar<XALILUMBubbleCompass>::Adopt(static_cast<XALILUMBubbleCompass*>(made));
    if (compass->InitCompass(&viewer, selection.get()) < 0 || !view->GetModel())
      return Fail("the compass did not take the window's compass view");
    return Tour(deco, *view, out);
  }();

  window.SetCompass(nullptr);
  XALFrmLayout::SetCurrentLayout(nullptr);
  view = nullptr;
  xalhost::RunDelayedDestructions();
  bubble.SetCurrentQueryDeco(nullptr);
  return ok;
}

bool SessionOnNewBubble(const XALListValXALBaseUnknown_var& results, std::ostream& out) {
  auto deco = XALVar<lumref::QueryDeco>::Adopt(lumref::QueryDeco::Create());
  if (!deco) return Fail("out of memory");
  deco->SetResults(results);
  deco->SetShownObjects(results);
  deco->SetShownObjectLimit(5);
  deco->SetExtensionClassName(XALString(kExtension));
  return Session(*deco, out);
}

/// The bundled English groupings' catalog, asking for 1001 name ranges and
/// ordering names by a collation locale that does not exist.
std::string AskingTooMuch() {
  std::ifstream file(std::string(LUMO_SOURCE_DIR) +
                     "/catalogs/en/XALLUMBubbleCompassLegendBubble.msg");
  std::string text;
  for (std::string line; std::getline(file, line);) {
    if (line.rfind("GroupByName.Size", 0) == 0 || line.rfind("GroupByName.Collation", 0) == 0)
      continue;
    text += line + "\n";
  }
  return text + "GroupByName.Size = 1001\nGroupByName.Collation = qx-Zzzz-unknown\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: host-session PLUGIN TRANSCRIPT full|contract-only\n");
    return 2;
  }
  const bool full = std::string(argv[3]) == "full";
  if (!CheckHost(full)) return 1;

  std::vector<std::string> diagnostics;
  xalhost::SetErrorSink([&](const std::string& line) { diagnostics.push_back(line); });
  xalhost::SetClock(kNow);
  xalhost::SetCatalogFolder(std::string(LUMO_SOURCE_DIR) + "/catalogs");
  xalhost::SetLanguage("en");
  RegisterExtension();

  std::string error;
  xalhost::Plugin* plugin = xalhost::LoadPlugin(argv[1], error);
  if (!plugin) {
    Fail("the plug-in does not load: " + error);
    return 1;
  }
  bool ok = CheckHost(full);

  std::ostringstream out;
  {
    const XALListValXALBaseUnknown_var results = MakeResults();
    if (results.Size() == 0) ok = Fail("out of memory");
    out << "-- the bundled catalogs\n";
    ok = ok && SessionOnNewBubble(results, out);
    if (!diagnostics.empty())
      ok = Fail("the bundled catalogs gave a diagnostic: " + diagnostics[0]);

    lumosupport::TempCatalogFolder catalogs;
    if (!catalogs.Write("en", "XALLUMBubbleCompassLegendBubble", AskingTooMuch()) ||
        !catalogs.Copy(std::string(LUMO_SOURCE_DIR) +
                           "/catalogs/en/XALOrvexSearchCompassLegendBubble.msg",
                       "en", "XALOrvexSearchCompassLegendBubble")) {
      ok = Fail("cannot write the catalogs");
    }
    out << "-- 1001 name ranges asked for, an unknown collation locale\n";
    ok = ok && SessionOnNewBubble(results, out);
  }

  // The full host was told of the capped ranges and of the unknown locale;
  // the other has no diagnostics, and nothing of them reached its stream.
  int capped = 0;
  int unknownLocale = 0;
  for (const std::string& line : diagnostics) {
    if (line.find("GroupByName.Size") != std::string::npos) ++capped;
    if (line.find("GroupByName.Collation") != std::string::npos) ++unknownLocale;
  }
  if (full && (capped == 0 || unknownLocale == 0))
    ok = Fail("the full host was not told of the capped ranges and the unknown locale");
  if (!full && !diagnostics.empty()) ok = Fail("a host without diagnostics got: " + diagnostics[0]);
  xalhost::SetErrorSink({});

  if (!xalhost::UnloadPlugin(plugin)) ok = Fail("the plug-in does not unload");
  if (const long live = xalhost::LiveComponentCount(); live != 0)
    ok = Fail(std::to_string(live) + " component(s) left alive");

  std::ofstream transcript(argv[2], std::ios::binary | std::ios::trunc);
  transcript << out.str();
  if (!transcript) ok = Fail(std::string("cannot write ") + argv[2]);
  return ok ? 0 : 1;
}
