// The host side of the demo: the loaded plug-in, the bubble view with its
// current query decoration, the selection, the frame with its window and
// compass view, and the bubble compass that the plug-in makes.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/LUMOrvexBubble.h"
#include "host/XALPLMCompass.h"
#include "reference/bubble/LUMBubbleReference.h"
#include "tools/compass-demo/ResultsFile.h"

class XALILUMBubbleCompass;
namespace xalhost {
class Plugin;
}

namespace compassdemo {

/// A command the session cannot carry out (an unknown name, a position
/// outside the legend): the message says why.
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// "no entry 7 in the legend of mode 1 (entries 1 to 3)".
CommandError NoEntryError(int position, int mode, int entries);

struct SessionSetup {
  std::string pluginPath;
  std::string resultsName;  ///< the results file as messages name it
  std::optional<int> shownLimit;
};

/// One line of a legend as the compass shows it.
struct LegendLine {
  std::string label;  ///< UTF-8
  bool active = false;
};

/// What activating a legend entry did.
struct Activation {
  std::string label;
  bool wasActive = false;
  bool isActive = false;
  bool redrawn = false;  ///< the bubble view was refreshed
};

/// One group of the bubble as the decoration holds it.
struct GroupState {
  int index = 0;          ///< 1-based, in the bubble's order
  std::string title;      ///< UTF-8; empty for the overflow group, which has none
  bool overflow = false;  ///< the group of an ungrouped bubble that shows the next results
  int count = 0;          ///< the objects the group holds
  /// The 1-based positions its members take in the bubble's order; for the
  /// overflow group, the positions of the results it shows ("16 to 30").
  int first = 0;
  int last = 0;
  XALListValXALBaseUnknown_var shown;    ///< the objects it shows
  XALListValXALBaseUnknown_var members;  ///< every object it holds, in order
};

/// The bubble as the current query decoration holds it.
struct BubbleState {
  std::string caption;  ///< UTF-8
  int total = 0;        ///< the results of the search
  bool grouped = false;
  XALListValXALBaseUnknown_var shown;  ///< the first results of an ungrouped bubble
  std::vector<GroupState> groups;      ///< a grouped bubble's groups, else the overflow group
};

/// One attribute of a result object, as the results file gave it.
struct ObjectField {
  std::string key;
  std::string text;   ///< UTF-8; a date as decimal seconds since 1970 UTC
  bool date = false;  ///< one of the date attributes
};

/// A result object's name and its other attributes.
struct ObjectFields {
  std::string name;  ///< its PLM_ExternalID
  std::vector<ObjectField> fields;
};

/// What the compass model gives for the selection.
struct ModelSelection {
  bool given = false;  ///< false: the model refused (no set, or too large)
  std::vector<std::string> names;
};

class Session {
 public:
  /// Loads the plug-in at setup.pluginPath, makes the compass and puts it on
  /// the window, and fills the bubble with `data`. Throws InputError when the
  /// plug-in or the data cannot be used; whatever was set up is undone.
  Session(const ResultsData& data, const SessionSetup& setup);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  /// Sets the compass mode (1 North, 2 South, 3, 4 West).
  void SetMode(int mode);
  int Mode() const;

  /// The legend of the current mode, asked of the compass filter as the host
  /// compass does.
  std::vector<LegendLine> Legend();
  /// The legend of `mode` (1 to 4), asked of the compass filter for that
  /// mode; the compass stays on its own mode.
  std::vector<LegendLine> Legend(int mode);
  /// Activates the entry at 1-based `position` of a fresh legend. Throws
  /// CommandError when there is no such entry.
  Activation Activate(int position);
  /// The bubble as the decoration holds it now.
  BubbleState BubbleNow() const;
  /// Every result of the bubble, in its order (empty without a decoration).
  const XALListValXALBaseUnknown_var& Results() const;
  /// The attribute code of the grouping the plug-in wrote into the
  /// decoration (-1 for none, and without a decoration).
  int AttributeCode() const;
  /// The name and the other attributes of one of the session's objects.
  ObjectFields Describe(const XALBaseUnknown_var& object) const;
  /// The attribute the bubble is grouped by, as the legend state in the
  /// decoration names it (the active entry's code, or a custom attribute's
  /// key); empty when no entry is active.
  std::string GroupedAttribute() const;
  /// How many distinct values of `attribute` (exactly as written) the
  /// objects of `group` hold.
  int DistinctValues(const GroupState& group, const std::string& attribute) const;

  /// Replaces the selection with the objects named; throws CommandError
  /// (and changes nothing) when a name is unknown or given twice.
  void Select(const std::vector<std::string>& names);
  std::vector<std::string> SelectedNames() const;
  ModelSelection SelectionOfModel() const;

  int ObjectCount() const { return _objects.Size(); }

  /// Releases every component and unloads the plug-in. Gives the number of
  /// components still alive afterwards (0 when everything was released).
  long Close();

 private:
  void Open(const ResultsData& data, const SessionSetup& setup);
  XALPLMCompass* View() const;
  XALListValXALBaseUnknown_var FetchLegend(int mode);

  xalhost::Plugin* _plugin = nullptr;
  std::unique_ptr<XALVizViewer> _viewer;
  std::unique_ptr<XALFrmWindow> _window;
  std::unique_ptr<XALFrmLayout> _layout;
  XALFrmLayout* _previousLayout = nullptr;
  std::unique_ptr<XALLUMBubbleView> _bubbleView;
  std::optional<lumref::BubbleViewScope> _showingBubbleView;
  XALVar<lumref::QueryDeco> _deco;
  XALVar<XALCSO> _selection;
  std::vector<std::string> _selectedNames;
  XALListValXALBaseUnknown_var _objects;
  ResultObjects _results;  ///< the objects, with their shared names and values
  std::vector<std::string> _attributeNames;  ///< every attribute name of the file, but the name
  std::set<std::string, std::less<>> _dateAttributes;
  XALVar<XALILUMBubbleCompass> _compass;
  bool _closed = false;
};

}  // namespace compassdemo
