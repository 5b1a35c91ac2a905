// A host program built against an installed LUMOrvexCompass: it loads the
// installed plug-in through the installed reference host, fills the result
// bubble, activates the South quadrant's "Version" entry and prints the
// groups, then activates it again and prints what is left. Exit status 0 when
// all went as a host expects, 1 otherwise (with the reason on stderr).
#include <cstdio>
#include <cstring>
#include <string>

#include "Version.h"
#include "compass/XALILUMBubbleCompass.h"
#include "host/LUMOrvexBubble.h"
#include "host/XALPLMCompass.h"
#include "host/XALVar.h"
#include "reference/bubble/LUMBubbleReference.h"
#include "reference/host/XALHostControl.h"

namespace {

// Runs one host session against the installed libraries and turns its outcome into an exit status.
// main compares the library versions, loads the plug-in, calls Drive and unloads the plug-in, then
// counts the components still alive. Drive sets up the bubble, window and layout that the plug-in
// finds through global state, gets the compass by its component name and works the legend entry
// found by Entry, while PrintGroups shows the effect on the decoration. The order matters: Drive's
// handles must be gone before the plug-in is unloaded and the count is taken.
std::string Utf8(const XALUnicodeString& text) { return text.ConvertToChar().Std(); }

// Gives false every time, so a caller can report the reason and leave with one return statement.
bool Fail(const char* why) {
  std::fprintf(stderr, "compass-consumer: %s\n", why);
  return false;
}

/// The entry of `legend` labelled `label`, or null.
XALVar<XALIPLMCompassAttribute> Entry(const XALListValXALBaseUnknown_var& legend,
                                      const std::string& label) {
  // Host lists count from 1. Elements without the attribute interface and labels that cannot be
  // read are passed over, and the first match wins.
  for (int i = 1; i <= legend.Size(); ++i) {
    auto entry = XALVar<XALIPLMCompassAttribute>::Query(legend[i].get());
    XALUnicodeString text;
    if (entry && entry->GetLabel(text) >= 0 && Utf8(text) == label) return entry;
  }
  return {};
}

void PrintGroups(lumref::QueryDeco& deco) {
  std::printf("groups: %d\n", deco.Groups().Size());
  for (int i = 1; i <= deco.Groups().Size(); ++i) {
    // An element that is not a reference group is skipped here but still counted in the "groups:"
    // line above.
    auto* group = dynamic_cast<lumref::BubbleGroup*>(deco.Groups()[i].get());
    if (!group) continue;
    std::printf("  %s:", Utf8(group->Title()).c_str());
    for (int j = 1; j <= group->Objects().Size(); ++j) {
      auto object = XALVar<XALILUMBubbleResultAttributes>::Query(group->Objects()[j].get());
      XALUnicodeString name;
      // The name stays empty when the object has no attributes or lacks this one, so such an
      // object prints as a lone space and keeps its place in the row.
      if (object) object->GetAttributeValue("PLM_ExternalID", name);
      std::printf(" %s", Utf8(name).c_str());
    }
    std::printf("\n");
  }
}

/// The host's side of one session: a bubble with five results, a window with
/// the host's compass view, and the plug-in's compass on it.
bool Drive() {
  XALListValXALBaseUnknown_var results;
  // Two results of version A, two of B and one of C, not in sorted order, so grouping by version
  // has both something to gather and something to order.
  for (const char* version : {"B", "A", "B", "A", "C"}) {
    auto result = XALVar<lumref::ResultObject>::Adopt(lumref::ResultObject::Create());
    if (!result) return Fail("out of memory");
    result->SetAttribute("PLM_ExternalID", XALUnicodeString((std::string("P-") + version).c_str()));
    result->SetAttribute("V_version", XALUnicodeString(version));
    results.Append(XALBaseUnknown_var(result.get()));
  }
  auto deco = XALVar<lumref::QueryDeco>::Adopt(lumref::QueryDeco::Create());
  if (!deco) return Fail("out of memory");
  deco->SetResults(results);
  deco->SetShownObjects(results);
  XALLUMBubbleView bubble;
  bubble.SetCurrentQueryDeco(deco.get());
  _pGlobalBubbleView = &bubble;

  XALVizViewer viewer("viewer");
  XALFrmWindow window;
  XALFrmLayout layout;
  auto view = Make<XALPLMCompass>(&viewer, "compass", 0);
  auto selection = Make<XALCSO>();
  if (!view || !selection) return Fail("out of memory");
  window.SetCompass(view.get());
  layout.SetCurrentWindow(&window);
  XALFrmLayout::SetCurrentLayout(&layout);

  // The steps run in a lambda so that a failed one leaves only the lambda and the teardown below
  // still runs. The compass and legend handles are local to it and are released before that
  // teardown.
  bool ok = [&] {
    void* out = nullptr;
    if (XALInstantiateComponent("XALLUMBubbleCompass", IID_XALILUMBubbleCompass, &out) < 0) {
      return Fail("the host makes no XALLUMBubbleCompass");
    }
    // Adopt takes over the reference that came back through the untyped pointer, so the handle
    // releases it on each way out.
    auto compass = XALVar<XALILUMBubbleCompass>::Adopt(static_cast<XALILUMBubbleCompass*>(out));
    // The checks run from left to right and stop at the first failure: the mode is set only after
    // a successful InitCompass, and the model is looked at last.
    if (compass->InitCompass(&viewer, selection.get()) < 0 || compass->SetMode(2) < 0 ||
        !view->GetModel()) {
      return Fail("the compass did not take the window's compass view");
    }
    auto filter = XALVar<XALIPLMCompassFilter2>::Query(view->GetModel()->GetFilter().get());
    if (!filter) return Fail("the compass model has no legend filter");

    XALListValXALBaseUnknown_var handles, legend;
    XALListValXALString names;
    // Asks for the legend of mode 2, the mode set above. Only `legend` is read afterwards; the
    // other two lists are there because the call fills them.
    filter->GetLegend(XALPLMCompassMode(2, 0), XALBaseUnknown_var(), handles, names, legend);
    std::printf("legend:");
    for (int i = 1; i <= legend.Size(); ++i) {
      auto entry = XALVar<XALIPLMCompassAttribute>::Query(legend[i].get());
      XALUnicodeString label;
      if (entry) entry->GetLabel(label);
      std::printf(" [%s]", Utf8(label).c_str());
    }
    std::printf("\n");

    auto version = Entry(legend, "Version");
    if (!version) return Fail("the legend has no \"Version\" entry (catalogs not found?)");
    version->Activate();
    std::printf("active: %d, attribute code %d\n", version->IsActive(), deco->CurrentAttributeCode());
    PrintGroups(*deco);
    // The same entry is activated a second time, and the flag, code and groups are printed again
    // to be compared with the first output.
    version->Activate();
    std::printf("active: %d, attribute code %d\n", version->IsActive(), deco->CurrentAttributeCode());
    PrintGroups(*deco);
    return true;
  }();

  // The window's reference to the view goes first, then the local one, and only then do the
  // delayed destructions run, so that no handle here keeps the view alive past them.
  window.SetCompass(nullptr);
  XALFrmLayout::SetCurrentLayout(nullptr);
  view = nullptr;
  xalhost::RunDelayedDestructions();
  // `bubble` is a local, so the global pointer to it is cleared before its lifetime ends.
  _pGlobalBubbleView = nullptr;
  bubble.SetCurrentQueryDeco(nullptr);
  return ok;
}

}  // namespace

int main() {
  // A host checks that the libraries it loaded are those it was built for.
  if (std::strcmp(xalhost::Version(), LUMORVEXCOMPASS_VERSION_STRING) != 0 ||
      std::strcmp(lumref::Version(), LUMORVEXCOMPASS_VERSION_STRING) != 0) {
    std::fprintf(stderr, "compass-consumer: built for %s, loaded host %s and bubble %s\n",
                 LUMORVEXCOMPASS_VERSION_STRING, xalhost::Version(), lumref::Version());
    return 1;
  }
  std::printf("catalogs: %s\n", xalhost::GetCatalogFolder().c_str());
  std::string error;
  xalhost::Plugin* plugin = xalhost::LoadPlugin(COMPASS_PLUGIN, error);
  if (!plugin) {
    std::fprintf(stderr, "compass-consumer: %s\n", error.c_str());
    return 1;
  }
  bool ok = Drive();
  // The result of Drive is kept and not returned at once, because the plug-in must be unloaded and
  // the live count checked after a failure too.
  xalhost::UnloadPlugin(plugin);
  // A component left over turns an otherwise good run into exit status 1.
  if (long live = xalhost::LiveComponentCount(); live != 0) {
    std::fprintf(stderr, "compass-consumer: %ld component(s) left alive\n", live);
    ok = false;
  }
  return ok ? 0 : 1;
}
