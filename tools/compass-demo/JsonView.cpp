/*
 * Builds the demo's JSON documents from a session: legends, the bubble, pages of objects, and the
 * result of an activation. The public builders check the numbers they are given and throw
 * CommandError before they build anything. They share small helpers, so an object or a legend has
 * the same shape wherever it appears. LegendJson and ActivateJson change the session's mode, which
 * later calls then see. Positions, groups and pages all count from 1.
 */
#include "tools/compass-demo/JsonView.h"

#include <charconv>

#include "tools/compass-demo/Messages.h"

namespace compassdemo {

using nlohmann::json;

namespace {

void CheckMode(int mode) {
  if (mode < 1 || mode > 4) throw CommandError(Text("Error.NoMode", {std::to_string(mode)}));
}

// Describes one object as its name plus one member per field, under the field's key; a field whose
// key is "name" would replace the object's name.
json ObjectJson(const Session& session, const XALBaseUnknown_var& object) {
  ObjectFields described = session.Describe(object);
  json item = json::object();
  item["name"] = described.name;
  for (const ObjectField& field : described.fields) {
    std::int64_t seconds = 0;
    const char* end = field.text.data() + field.text.size();
    auto [stop, error] = std::from_chars(field.text.data(), end, seconds);
    // A date becomes a number only if its whole text is one: "1717243200" is stored as an integer,
    // while "12 May" stops at the space and stays text. An empty or overflowing text sets the
    // error and stays text as well.
    if (field.date && error == std::errc() && stop == end) {
      item[field.key] = seconds;
    } else {
      item[field.key] = field.text;
    }
  }
  return item;
}

// Takes positions from to to, both included, and stops at the end of the list. Callers may
// therefore pass a full page's end for a last page that is shorter, and a start past the end gives
// an empty array.
json ObjectsJson(const Session& session, const XALListValXALBaseUnknown_var& objects, int from,
                 int to) {
  json list = json::array();
  for (int i = from; i <= to && i <= objects.Size(); ++i) {
    list.push_back(ObjectJson(session, objects[i]));
  }
  return list;
}

// An overflow group is titled by its range of positions within the total, in a sentence from the
// catalog; any other group keeps its own title.
std::string GroupTitle(const GroupState& group, int total) {
  if (group.overflow) {
    return Text("Bubble.OverflowTitle", {std::to_string(group.first), std::to_string(group.last),
                                         std::to_string(total)});
  }
  return group.title;
}

// Asks for the legend by mode number instead of relying on the current mode. The positions it
// writes are those that ActivateJson takes.
json LegendOfMode(Session& session, int mode) {
  json entries = json::array();
  std::vector<LegendLine> legend = session.Legend(mode);
  for (std::size_t i = 0; i < legend.size(); ++i) {
    entries.push_back({{"position", static_cast<int>(i) + 1},
                       {"label", legend[i].label},
                       {"active", legend[i].active}});
  }
  return {{"mode", mode},
          {"quadrant", QuadrantName(mode)},
          {"entries", std::move(entries)}};
}

}  // namespace

// Makes the mode the session's current one as well as describing it; ReadLegendJson gives the same
// document without setting the mode.
json LegendJson(Session& session, int mode) {
  CheckMode(mode);
  session.SetMode(mode);
  return LegendOfMode(session, session.Mode());
}

json ReadLegendJson(Session& session, int mode) {
  CheckMode(mode);
  return LegendOfMode(session, mode);
}

json BubbleJson(Session& session) {
  BubbleState state = session.BubbleNow();
  // The groups of a grouping say how many values of its attribute they hold.
  const std::string attribute = state.grouped ? session.GroupedAttribute() : std::string();
  json groups = json::array();
  for (const GroupState& group : state.groups) {
    json item = {{"index", group.index},
                 {"title", GroupTitle(group, state.total)},
                 {"overflow", group.overflow},
                 {"count", group.count},
                 {"first", group.first},
                 {"last", group.last},
                 {"objects", ObjectsJson(session, group.shown, 1, group.shown.Size())}};
    // The key is present only for a grouping with a known attribute, so readers must not expect it
    // on overflow groups.
    if (!attribute.empty()) item["values"] = session.DistinctValues(group, attribute);
    groups.push_back(std::move(item));
  }
  return {{"caption", state.caption},
          {"total", state.total},
          {"grouped", state.grouped},
          {"shown", ObjectsJson(session, state.shown, 1, state.shown.Size())},
          {"groups", std::move(groups)}};
}

// Reads the bubble afresh, so a group number refers to the grouping at the time of this call and
// not to one fetched earlier. It pages through all the group's members, whereas BubbleJson lists
// just those shown.
json GroupPageJson(Session& session, int group, int page, int pageSize) {
  BubbleState state = session.BubbleNow();
  const int groupCount = static_cast<int>(state.groups.size());
  if (group < 1 || group > groupCount) {
    throw CommandError(groupCount == 0
                           ? Text("Error.NoGroups", {std::to_string(group)})
                           : Text("Error.NoGroup", {std::to_string(group),
                                                    std::to_string(groupCount)}));
  }
  // Has to come before the page count, which divides by pageSize.
  if (pageSize < 1 || pageSize > kMaxPageSize) {
    throw CommandError(
        Text("Error.PageSize", {std::to_string(pageSize), std::to_string(kMaxPageSize)}));
  }
  const GroupState& chosen = state.groups[static_cast<std::size_t>(group) - 1];
  // An empty group still has its one, empty, page.
  const int pages = chosen.count == 0 ? 1 : (chosen.count - 1) / pageSize + 1;
  // With 45 members and 20 to a page, 44 / 20 + 1 = 3 pages; with exactly 40, 39 / 20 + 1 = 2, so
  // no empty page follows.
  if (page < 1 || page > pages) {
    throw CommandError(Text("Error.NoPage", {std::to_string(page), std::to_string(group),
                                             std::to_string(pages)}));
  }
  // Page 3 of 20 starts at 2 * 20 + 1 = 41. Its end, 60, may lie past the last member, where
  // ObjectsJson stops.
  const int from = (page - 1) * pageSize + 1;
  return {{"group", group},
          {"title", GroupTitle(chosen, state.total)},
          {"count", chosen.count},
          {"page", page},
          {"pageSize", pageSize},
          {"pages", pages},
          {"objects", ObjectsJson(session, chosen.members, from, from + pageSize - 1)}};
}

json ResultsPageJson(Session& session, int page, int pageSize) {
  if (pageSize < 1 || pageSize > kMaxPageSize) {
    throw CommandError(
        Text("Error.PageSize", {std::to_string(pageSize), std::to_string(kMaxPageSize)}));
  }
  const XALListValXALBaseUnknown_var& results = session.Results();
  const int count = results.Size();
  const int pages = count == 0 ? 1 : (count - 1) / pageSize + 1;
  if (page < 1 || page > pages) {
    throw CommandError(Text("Error.NoResultsPage", {std::to_string(page), std::to_string(pages)}));
  }
  const int from = (page - 1) * pageSize + 1;
  // Uses the same keys as a group's page, so one reader can handle both; 0 cannot be mistaken for
  // a group, since those count from 1.
  return {{"group", 0},
          {"title", ""},
          {"count", count},
          {"page", page},
          {"pageSize", pageSize},
          {"pages", pages},
          {"objects", ObjectsJson(session, results, from, from + pageSize - 1)}};
}

// The order is fixed: the mode is set, the entry is activated, and the legend and bubble are read
// last, so that they show the state after the activation.
json ActivateJson(Session& session, int mode, int position) {
  CheckMode(mode);
  session.SetMode(mode);
  Activation done = session.Activate(position);
  json activation = {{"mode", mode},
                     {"position", position},
                     {"label", done.label},
                     {"wasActive", done.wasActive},
                     {"active", done.isActive},
                     {"redrawn", done.redrawn}};
  return {{"activation", std::move(activation)},
          {"legend", LegendOfMode(session, session.Mode())},
          {"bubble", BubbleJson(session)}};
}

json ErrorJson(const std::string& message) { return {{"error", message}}; }

std::string JsonText(const json& value) {
  // The replace handler puts U+FFFD in place of invalid UTF-8, where dump would by default throw;
  // a badly encoded name therefore cannot stop the whole document. Other non-ASCII text is written
  // as it is, not escaped.
  return value.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace compassdemo
