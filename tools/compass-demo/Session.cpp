/*
 * Runs one host session around a loaded plug-in: Open builds the result objects, the bubble's
 * decoration and view, the selection and the frame, then hands the viewer and the selection to the
 * compass. Legends are read from the filter of the compass model on the window's view. Activating
 * an entry goes to the plug-in, and its effect is read back from the decoration, which the bubble
 * queries share. Close takes everything down in a fixed order and unloads the plug-in last; a
 * failed Open ends there too.
 */
#include "tools/compass-demo/Session.h"

#include <set>
#include <unordered_set>

#include "compass/XALILUMBubbleCompass.h"
#include "reference/host/XALHostControl.h"
#include "tools/compass-demo/Messages.h"
#include "tests/support/common/Text.h"

namespace compassdemo {

namespace {

constexpr const char* kCompassClass = "XALLUMBubbleCompass";

/// Told by the bubble view of its refreshes while it lives: whether the
/// bubble was redrawn.
class RedrawWatch : public lumref::ViewObserver {
 public:
  // The destructor clears the observer instead of putting an earlier one back, so two watches must
  // not overlap.
  RedrawWatch() { lumref::SetViewObserver(this); }
  ~RedrawWatch() override { lumref::SetViewObserver(nullptr); }
  // The observer is registered by address, and a copy's destructor would clear it while the
  // original was still watching.
  RedrawWatch(const RedrawWatch&) = delete;
  RedrawWatch& operator=(const RedrawWatch&) = delete;

  void OnRefresh(XALILUMBubbleQueryDeco* /*deco*/) override { _redrawn = true; }
  // Bringing the view to the front does not count as a redraw.
  void OnBringToFront(XALILUMBubbleQueryDeco* /*deco*/) override {}
  bool Redrawn() const { return _redrawn; }

 private:
  bool _redrawn = false;
};

using lumosupport::Utf8;

/// The legend extension classes this program registered: registering one
/// again only replaces its attributes.
std::set<std::string>& RegisteredExtensions() {
  // Lives as long as the program, not the session, so a later session with the same extension
  // class still finds its name here.
  static std::set<std::string> names;
  return names;
}

/// True when the host can already make a component of `className`.
bool HostMakes(const std::string& className) {
  // Finds out by really making a component, so the class must be one that can be created on its
  // own.
  void* out = nullptr;
  if (XALInstantiateComponent(className.c_str(), XALBaseUnknown::InterfaceId(), &out) < 0) {
    return false;
  }
  // Takes over the reference just handed out, so the trial component is released on return.
  XALBaseUnknown_var made = XALBaseUnknown_var::Adopt(static_cast<XALBaseUnknown*>(out));
  return true;
}

// Gives an empty string for an object without the attribute interface.
std::string NameOf(XALBaseUnknown* object) {
  auto attributes = XALVar<XALILUMBubbleResultAttributes>::Query(object);
  XALUnicodeString name;
  if (attributes) attributes->GetAttributeValue(kNameAttribute, name);
  return Utf8(name);
}

[[noreturn]] void OutOfMemory() { throw std::runtime_error("compass-demo: out of memory"); }

}  // namespace

// Builds the error and leaves the throw to the caller. Position 7 in mode 1 with 3 entries passes
// "7", "1" and "3" to the text; an empty legend has a text of its own, since there is no range of
// entries to name.
CommandError NoEntryError(int position, int mode, int entries) {
  const std::string asked = std::to_string(position), inMode = std::to_string(mode);
  return CommandError(entries == 0
                          ? Text("Error.NoEntryInEmpty", {asked, inMode})
                          : Text("Error.NoEntry", {asked, inMode, std::to_string(entries)}));
}

Session::Session(const ResultsData& data, const SessionSetup& setup) {
  try {
    Open(data, setup);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so whatever Open had
    // already set up is released here before the error goes on.
    Close();
    throw;
  }
}

Session::~Session() { Close(); }

void Session::Open(const ResultsData& data, const SessionSetup& setup) {
  std::string error;
  // Comes first because the compass below is made by class name, and the plug-in supplies that
  // class.
  _plugin = xalhost::LoadPlugin(setup.pluginPath, error);
  if (!_plugin) throw InputError(error);

  void* out = nullptr;
  if (XALInstantiateComponent(kCompassClass, IID_XALILUMBubbleCompass, &out) < 0 || !out) {
    throw InputError(setup.pluginPath + ": the plug-in makes no " + kCompassClass + " component");
  }
  _compass = XALVar<XALILUMBubbleCompass>::Adopt(static_cast<XALILUMBubbleCompass*>(out));

  // The legend extension: a class name that the bubble's decoration gives,
  // made creatable with the file's custom attributes.
  if (!data.extensionClass.empty()) {
    // A class registered by an earlier session can already be made, so HostMakes alone would
    // refuse it when a session is opened again; only a name that is not in our own set counts as a
    // clash.
    if (!RegisteredExtensions().count(data.extensionClass) && HostMakes(data.extensionClass)) {
      throw InputError(setup.resultsName + ": extension_class: \"" + data.extensionClass +
                       "\" is the name of a class the host already has; choose another name");
    }
    std::vector<lumref::CustomAttribute> attributes;
    for (const CustomAttributeEntry& custom : data.customAttributes) {
      attributes.push_back({custom.key, XALUnicodeString(custom.label.c_str()), custom.kind,
                            custom.quadrant});
    }
    lumref::RegisterLegendExtension(data.extensionClass, std::move(attributes));
    RegisteredExtensions().insert(data.extensionClass);
  }

  // The result objects, in the order of the file.
  _dateAttributes = {"C_modified", "C_created"};
  for (const CustomAttributeEntry& custom : data.customAttributes) {
    // Custom attributes of kind 17 join the two built-in date keys, and Describe marks their
    // fields as dates.
    if (custom.kind == 17) _dateAttributes.insert(custom.key);
  }
  // The result objects, in the order of the file, as they were read.
  _attributeNames = data.objects.AttributeNames();
  // Both members keep the file's order, so the 1-based position that _results.Find gives is also
  // the index into _objects. Select relies on this.
  _objects = data.objects.Handles();
  _results = data.objects;

  // The bubble's current query decoration, showing the first results as the
  // bubble does after a search.
  _deco = XALVar<lumref::QueryDeco>::Adopt(lumref::QueryDeco::Create());
  if (!_deco) OutOfMemory();
  _deco->SetResults(_objects);
  if (setup.shownLimit) _deco->SetShownObjectLimit(*setup.shownLimit);
  if (!data.title.empty()) _deco->SetTitle(XALUnicodeString(data.title.c_str()));
  if (!data.extensionClass.empty()) _deco->SetExtensionClassName(data.extensionClass.c_str());
  // The limit is read back after any override from the setup. With 40 results and a limit of 15,
  // objects 1 to 15 are shown; with 8 results, all 8 are.
  int limit = 15;
  _deco->GetShownObjectLimit(limit);
  XALListValXALBaseUnknown_var shown;
  for (int i = 1; i <= _objects.Size() && i <= limit; ++i) shown.Append(_objects[i]);
  _deco->SetShownObjects(shown);

  _bubbleView = std::make_unique<XALLUMBubbleView>();
  _bubbleView->SetCurrentQueryDeco(_deco.get());
  _showingBubbleView.emplace(_bubbleView.get());

  // The current set of objects.
  _selection = Make<XALCSO>();
  if (!_selection) OutOfMemory();
  // Needs _objects and _results filled and _selection made. An unknown or repeated name in the
  // data throws from here and so ends the opening.
  Select(data.selection);

  // The frame: a current window that carries the host's compass view.
  _viewer = std::make_unique<XALVizViewer>("Demo viewer");
  _window = std::make_unique<XALFrmWindow>();
  _layout = std::make_unique<XALFrmLayout>();
  auto view = Make<XALPLMCompass>(_viewer.get(), "Demo compass", 0);
  if (!view) OutOfMemory();
  _window->SetCompass(view.get());
  _layout->SetCurrentWindow(_window.get());
  // Kept so that Close can put the host's earlier layout back.
  _previousLayout = XALFrmLayout::GetCurrentLayout();
  XALFrmLayout::SetCurrentLayout(_layout.get());

  // The window with its view must be in the current layout by now, because the compass is expected
  // to put its model on that view; the check below confirms that it did.
  _compass->InitCompass(_viewer.get(), _selection.get());
  if (!View() || !View()->GetModel()) {
    throw InputError(setup.pluginPath + ": InitCompass put no compass model on the window's compass");
  }
  SetMode(1);
}

// Null before the window is made and after Close, so callers test it before use.
XALPLMCompass* Session::View() const { return _window ? _window->GetCompass() : nullptr; }

// The mode is set through the plug-in's compass, while Mode reads it from the host's view. The
// value is passed on without a range check.
void Session::SetMode(int mode) {
  if (_compass) _compass->SetMode(mode);
}

// Gives 0, which is none of the modes 1 to 4, when there is no view.
int Session::Mode() const { return View() ? View()->GetCurrentMode() : 0; }

// Asks for a legend without changing the compass's mode. The list is empty when the view, its
// model or the needed filter interface is absent; the handles and names that come along are
// dropped.
XALListValXALBaseUnknown_var Session::FetchLegend(int mode) {
  XALListValXALBaseUnknown_var handles;
  XALListValXALString names;
  XALListValXALBaseUnknown_var legend;
  XALPLMCompass* view = View();
  XALPLMCompassModel* model = view ? view->GetModel() : nullptr;
  if (!model) return legend;
  // The model is built on the filter's XALIPLMCompassFilter handle; the
  // legend with its entries comes from the XALIPLMCompassFilter2 form.
  auto filter = XALVar<XALIPLMCompassFilter2>::Query(model->GetFilter().get());
  if (!filter) return legend;
  filter->GetLegend(XALPLMCompassMode(mode, 0), XALBaseUnknown_var(_selection.get()), handles,
                    names, legend);
  return legend;
}

std::vector<LegendLine> Session::Legend() { return Legend(Mode()); }

std::vector<LegendLine> Session::Legend(int mode) {
  std::vector<LegendLine> lines;
  XALListValXALBaseUnknown_var legend = FetchLegend(mode);
  // An entry that is not an attribute still gets a blank, inactive line. Were entry 2 of 3 such an
  // entry, the third line would still match position 3 in Activate.
  for (int i = 1; i <= legend.Size(); ++i) {
    auto entry = XALVar<XALIPLMCompassAttribute>::Query(legend[i].get());
    LegendLine line;
    if (entry) {
      XALUnicodeString label;
      entry->GetLabel(label);
      line.label = Utf8(label);
      line.active = entry->IsActive() != 0;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

Activation Session::Activate(int position) {
  XALListValXALBaseUnknown_var legend = FetchLegend(Mode());
  // Positions run from 1 to the size: with 3 entries, 0 and 4 are both refused before anything is
  // activated.
  if (position < 1 || position > legend.Size()) throw NoEntryError(position, Mode(), legend.Size());
  auto entry = XALVar<XALIPLMCompassAttribute>::Query(legend[position].get());
  if (!entry) throw CommandError(Text("Error.NotAnAttribute", {std::to_string(position)}));
  Activation activation;
  XALUnicodeString label;
  // The label and the earlier state are read before Activate, which may change the state.
  entry->GetLabel(label);
  activation.label = Utf8(label);
  activation.wasActive = entry->IsActive() != 0;
  {
    // The block limits the watch to this one activation, so other refreshes are not counted, and
    // the observer is cleared even if Activate throws. Redrawn has to be read before the block
    // ends.
    const RedrawWatch watch;
    entry->Activate();
    activation.redrawn = watch.Redrawn();
  }
  activation.isActive = entry->IsActive() != 0;
  return activation;
}

const XALListValXALBaseUnknown_var& Session::Results() const {
  // A static list, so that the reference returned without a decoration stays valid after the call.
  static const XALListValXALBaseUnknown_var none;
  return _deco ? _deco->GetResults() : none;
}

int Session::AttributeCode() const {
  // Stays -1 when there is no decoration to ask.
  int code = -1;
  if (_deco) _deco->GetCurrentAttributeCode(code);
  return code;
}

std::string Session::GroupedAttribute() const {
  if (!_deco) return {};
  // The attributes the built-in entries group by, by their codes.
  switch (_deco->CurrentAttributeCode()) {
    case 0: return "PLM_ExternalID";
    case 1: return "C_modified";
    case 2: return "C_created";
    case 30: return "V_version";
    case 31: return "V_discipline";
    case 32: return "V_maturity";
    case 40: return "LOCKUSER";
    case 41: return "V_user";
    case 42: return "V_organization";
    // Code 50 stands for whichever custom attribute is active, so the key comes from the
    // decoration. Codes not listed here give an empty name.
    case 50: return _deco->ActiveCustomKey().Std();
    default: return {};
  }
}

// Compares whole UTF-16 strings, so "Draft" and "draft" count as two values. A member without the
// attribute interface counts as holding the empty value, and an empty group gives 0.
int Session::DistinctValues(const GroupState& group, const std::string& attribute) const {
  std::unordered_set<std::u16string> values;
  const XALString name(attribute.c_str());
  for (int i = 1; i <= group.members.Size(); ++i) {
    XALUnicodeString value;
    if (auto attributes = XALVar<XALILUMBubbleResultAttributes>::Query(group.members[i].get()))
      attributes->GetAttributeValue(name, value);
    values.insert(value.Std());
  }
  return static_cast<int>(values.size());
}

// Takes a snapshot in one of two forms: every group when the decoration has groups, otherwise the
// first results plus at most one overflow group. Without a decoration the state keeps its
// defaults.
BubbleState Session::BubbleNow() const {
  BubbleState state;
  if (!_deco) return state;
  state.caption = Utf8(_deco->Title());
  state.total = _deco->GetResults().Size();
  const XALListValXALBaseUnknown_var& groups = _deco->Groups();
  state.grouped = groups.Size() > 0;
  int position = 0;
  if (state.grouped) {
    for (int i = 1; i <= groups.Size(); ++i) {
      GroupState group;
      group.index = i;
      if (auto* own = dynamic_cast<lumref::BubbleGroup*>(groups[i].get())) {
        group.title = Utf8(own->Title());
        group.members = own->Objects();
        group.shown = own->ShownObjects();
      } else if (auto other = XALVar<XALILUMBubbleGroup>::Query(groups[i].get())) {
        // A group of another kind gives its objects, and nothing else.
        other->GetObjects(group.members);
      }
      group.count = group.members.Size();
      // Positions run on from group to group: groups of 3 and 4 objects take 1 to 3 and 4 to 7. An
      // empty group ends one before it starts, as in first 4, last 3.
      group.first = position + 1;
      position += group.count;
      group.last = position;
      state.groups.push_back(std::move(group));
    }
    return state;
  }
  state.shown = _deco->ShownObjects();
  if (XALVar<lumref::BubbleGroup> overflow = _deco->LastOverflowGroup()) {
    GroupState group;
    group.index = 1;
    group.overflow = true;
    group.title = Utf8(overflow->Title());
    group.members = overflow->Objects();
    group.shown = overflow->ShownObjects();
    group.count = group.members.Size();
    // The range covers the objects shown, while count covers all the group holds: after 5 first
    // results, an overflow group showing 5 of its 12 objects has the range 6 to 10 and a count of
    // 12.
    group.first = state.shown.Size() + 1;
    group.last = state.shown.Size() + group.shown.Size();
    state.groups.push_back(std::move(group));
  }
  return state;
}

ObjectFields Session::Describe(const XALBaseUnknown_var& object) const {
  ObjectFields described;
  auto attributes = XALVar<XALILUMBubbleResultAttributes>::Query(object.get());
  if (!attributes) return described;
  XALUnicodeString value;
  if (attributes->GetAttributeValue(kNameAttribute, value) >= 0) described.name = Utf8(value);
  // The object's own attributes, in the file's order of names: the cost is
  // that of what is printed, however many names the file has.
  std::vector<ResultObjects::TextField> fields;
  // Succeeds for objects that came from the results file; integers are written out in decimal.
  if (_results.Fields(object.get(), fields)) {
    described.fields.reserve(fields.size());
    for (const ResultObjects::TextField& field : fields) {
      std::string key(field.key);
      // Looked up before the key is moved into the field below.
      const bool date = _dateAttributes.count(key) != 0;
      described.fields.push_back({std::move(key),
                                  field.isInteger ? std::to_string(field.integer) : Utf8(field.text),
                                  date});
    }
    return described;
  }
  // An object of another kind: each name of the file asked of it.
  for (const std::string& key : _attributeNames) {
    XALUnicodeString text;
    if (attributes->GetAttributeValue(key.c_str(), text) < 0) continue;
    described.fields.push_back({key, Utf8(text), _dateAttributes.count(key) != 0});
  }
  return described;
}

// Checks every name before touching the selection, so a throw leaves the old one whole: A, B, A
// fails at the third name. An empty list clears the selection.
void Session::Select(const std::vector<std::string>& names) {
  std::set<std::string> seen;
  for (const std::string& name : names) {
    if (_results.Find(name) == 0) throw CommandError(Text("Error.NoObject", {name}));
    if (!seen.insert(name).second) throw CommandError(Text("Error.NamedTwice", {name}));
  }
  _selection->Empty();
  for (const std::string& name : names) {
    _selection->AddElement(_objects[_results.Find(name)].get());
  }
  _selectedNames = names;
}

std::vector<std::string> Session::SelectedNames() const { return _selectedNames; }

ModelSelection Session::SelectionOfModel() const {
  ModelSelection result;
  XALPLMCompassModel* model = View() ? View()->GetModel() : nullptr;
  if (!model) return result;
  XALRawCollPV objects;
  // Tells a refusal from a selection that is merely empty: both give no names, but only the second
  // sets given.
  result.given = model->GetSelectedObjects(objects) >= 0;
  // Each object comes with a reference that is now ours.
  for (int i = 1; i <= objects.Size(); ++i) {
    auto object = XALBaseUnknown_var::Adopt(static_cast<XALBaseUnknown*>(objects[i]));
    result.names.push_back(NameOf(object.get()));
  }
  return result;
}

long Session::Close() {
  // A repeated call, such as the destructor's after an explicit Close, only counts the live
  // components again.
  if (_closed) return xalhost::LiveComponentCount();
  _closed = true;
  // The compass first: a view it made itself goes to the delayed
  // destructions; the window's view keeps the model, which keeps the filter.
  _compass = nullptr;
  // Done while _layout still exists, so the host is never left pointing at a destroyed layout.
  if (_layout) XALFrmLayout::SetCurrentLayout(_previousLayout);
  if (_window) _window->SetCompass(nullptr);
  // Runs what the two releases above have queued while the plug-in's code is still loaded.
  xalhost::RunDelayedDestructions();
  _layout.reset();
  _window.reset();
  _viewer.reset();
  if (_selection) _selection->Empty();
  _selection = nullptr;
  // The view lets go of the decoration first, then the scope that points at the view ends, and
  // only then is the view destroyed.
  if (_bubbleView) _bubbleView->SetCurrentQueryDeco(nullptr);
  _showingBubbleView.reset();
  _bubbleView.reset();
  _deco = nullptr;
  _objects.RemoveAll();
  _results = ResultObjects();
  // Has to come after every release above: components made by the plug-in run its code when they
  // are destroyed.
  if (_plugin) xalhost::UnloadPlugin(_plugin);
  _plugin = nullptr;
  return xalhost::LiveComponentCount();
}

}  // namespace compassdemo
