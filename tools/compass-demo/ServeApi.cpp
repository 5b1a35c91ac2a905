#include "tools/compass-demo/ServeApi.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

#include "reference/bubble/LUMBubbleReference.h"
#include "reference/host/XALHostControl.h"
#include "tools/compass-demo/Demo.h"
#include "tools/compass-demo/JsonView.h"
#include "tools/compass-demo/Messages.h"

namespace compassdemo {

namespace {

/// A refused call: the status and the message.
struct Refusal {
  int status;
  std::string message;
};

/// The parameters of one call, each read at most once; Done refuses the
/// ones left over.
class Params {
 public:
  // Keeps a reference, not a copy, so the request's map must outlive this object.
  explicit Params(const std::multimap<std::string, std::string>& params) : _params(params) {}

  std::optional<std::string> Text(const std::string& name) {
    _read.insert(name);
    auto [first, last] = _params.equal_range(name);
    if (first == last) return std::nullopt;
    // equal_range spans the values given under the name, so a second one, as in limit=5&limit=6,
    // is refused rather than one being picked silently. The qualified Text is the catalog lookup,
    // which this member function hides.
    if (std::next(first) != last) throw Refusal{400, compassdemo::Text("Error.ParamTwice", {name})};
    return first->second;
  }

  std::optional<int> Number(const std::string& name) {
    std::optional<std::string> text = Text(name);
    if (!text) return std::nullopt;
    int value = 0;
    const char* end = text->data() + text->size();
    // from_chars stops at the first character that does not belong to the number, so "12a" ends
    // short of `end` and is refused, as are an empty text, a leading space or plus sign, and a
    // value too large for int.
    auto [stop, error] = std::from_chars(text->data(), end, value);
    if (text->empty() || error != std::errc() || stop != end) {
      throw Refusal{400, compassdemo::Text("Error.ParamNotNumber", {name, *text})};
    }
    return value;
  }

  int Required(const std::string& name) {
    std::optional<int> value = Number(name);
    if (!value) throw Refusal{400, compassdemo::Text("Error.ParamMissing", {name})};
    return *value;
  }

  // A route calls this after its last read and before it acts. A parameter it did not ask for,
  // such as x in mode=1&position=2&x=3, is thus refused while the session is still untouched.
  void Done() const {
    for (const auto& [name, value] : _params) {
      if (!_read.count(name)) throw Refusal{400, compassdemo::Text("Error.ParamUnknown", {name})};
    }
  }

 private:
  const std::multimap<std::string, std::string>& _params;
  std::set<std::string> _read;
};

/// The catalog keys of the page's own wording: its headings, labels,
/// buttons and hints, with the demo's counts and quadrant names.
constexpr const char* kPageTextKeys[] = {
    "Web.Title",        "Web.Settings",     "Web.Language",     "Web.Limit",
    "Web.Apply",        "Web.Clock",        "Web.ClockFile",    "Web.Compass",
    "Web.Quadrants",    "Web.Third",        "Web.ThirdQuadrant", "Web.KeyboardHint",
    "Web.Legend",       "Web.LegendOf",     "Web.LegendOfMode", "Web.OneGroup",
    "Web.Groups",       "Web.Ungrouped",    "Web.ResultsShown", "Web.NoTitle",
    "Web.Range",        "Web.PageThrough",  "Web.PreviousPage", "Web.NextPage",
    "Web.ClosePager",   "Web.PagePosition", "Web.Results",      "Web.ResultsTitled",
    "Web.NotJson",      "Web.Status",       "Count.Object",     "Count.Objects",
    "Quadrant.North",   "Quadrant.South",   "Quadrant.West",    "Legend.NoLabel",
    "Legend.NoEntries", "Clock.System",     "Clock.Option",     "Web.GroupedBy",
    "Web.NotGrouped",   "Web.Busy",         "Web.ServerLost",   "Web.Retry",
    "Web.ResultsRange", "Web.Showing",      "Web.FirstPage",    "Web.LastPage",
    "Web.PageField",    "Web.CollapseAll",  "Web.ExpandAll",
    "Web.GroupsOf",     "Web.ToGroups",
};

/// {"language", "texts": {key: text}}: the page's wording in the session's
/// language, each text with its {1}, {2}, ... left for the page to fill in.
nlohmann::json PageTexts() {
  nlohmann::json texts = nlohmann::json::object();
  for (const char* key : kPageTextKeys) texts[key] = Text(key);
  return {{"language", xalhost::GetLanguage()}, {"texts", std::move(texts)}};
}

/// The legend entry the bubble is grouped by, as {"mode", "position",
/// "label", "attribute"}, or null when it is not grouped. The entry is the
/// first active one of the quadrants' legends; the third quadrant holds only
/// a legend extension's entries beside its inert line, so it is looked at
/// only for a custom attribute's grouping. `grouped` is the bubble's own
/// word on whether it is grouped.
nlohmann::json ActiveEntryJson(Session& session, bool grouped) {
  const int code = session.AttributeCode();
  if (code < 0 || !grouped) return nullptr;
  // The attribute as the page names an object's fields ("name" for the
  // object's name).
  std::string attribute = session.GroupedAttribute();
  if (attribute == "PLM_ExternalID") attribute = "name";
  for (int m : {1, 2, 4, 3}) {
    if (m == 3 && code != 50) continue;
    const std::vector<LegendLine> legend = session.Legend(m);
    for (std::size_t i = 0; i < legend.size(); ++i) {
      if (!legend[i].active) continue;
      return {{"mode", m},
              {"position", static_cast<int>(i) + 1},
              {"label", legend[i].label},
              {"attribute", attribute}};
    }
  }
  return nullptr;
}

/// Every list of objects in `answer` that FitAnswer may shorten.
std::vector<nlohmann::json*> ObjectLists(nlohmann::json& answer) {
  std::vector<nlohmann::json*> lists;
  nlohmann::json& bubble = answer.contains("bubble") ? answer["bubble"] : answer;
  if (bubble.contains("shown") && bubble["shown"].is_array()) lists.push_back(&bubble["shown"]);
  if (bubble.contains("groups") && bubble["groups"].is_array()) {
    for (nlohmann::json& group : bubble["groups"]) {
      if (group.contains("objects") && group["objects"].is_array()) {
        lists.push_back(&group["objects"]);
      }
    }
  }
  if (answer.contains("objects") && answer["objects"].is_array()) {
    lists.push_back(&answer["objects"]);
  }
  return lists;
}

/// The bubble's JSON with the entry it is grouped by.
nlohmann::json BubbleWithEntry(Session& session, nlohmann::json bubble) {
  bubble["activeEntry"] = ActiveEntryJson(session, bubble["grouped"].get<bool>());
  return bubble;
}

// One path may have several rows, one per method, as /settings has; HandleApi compares both
// strings exactly.
struct Route {
  const char* path;
  const char* method;
  std::function<nlohmann::json(WebSession&, Params&)> answer;
};

const std::vector<Route>& Routes() {
  static const std::vector<Route> routes = {
      {"/settings", "GET",
       [](WebSession& web, Params& params) {
         params.Done();
         return web.Settings();
       }},
      {"/settings", "POST",
       [](WebSession& web, Params& params) {
         std::optional<std::string> language = params.Text("language");
         std::optional<int> limit = params.Number("limit");
         params.Done();
         if (language && !IsLanguageName(*language)) {
           throw Refusal{400, Text("Error.LanguageName", {*language})};
         }
         if (limit && (*limit < 1 || *limit > kMaxShownLimit)) {
           throw Refusal{400, Text("Error.Limit", {std::to_string(*limit),
                                                   std::to_string(kMaxShownLimit)})};
         }
         web.Change(language, limit);
         return web.Settings();
       }},
      {"/texts", "GET",
       [](WebSession&, Params& params) {
         params.Done();
         return PageTexts();
       }},
      // A GET only reads: the legend of any mode, the compass staying where
      // it is. Choosing the compass's mode changes the session, so it is a
      // POST, which a page of another site cannot send here.
      {"/legend", "GET",
       [](WebSession& web, Params& params) {
         int mode = params.Required("mode");
         params.Done();
         return ReadLegendJson(web.Current(), mode);
       }},
      {"/legend", "POST",
       [](WebSession& web, Params& params) {
         int mode = params.Required("mode");
         params.Done();
         return LegendJson(web.Current(), mode);
       }},
      {"/activate", "POST",
       [](WebSession& web, Params& params) {
         int mode = params.Required("mode");
         int position = params.Required("position");
         params.Done();
         nlohmann::json answer = ActivateJson(web.Current(), mode, position);
         answer["bubble"] = BubbleWithEntry(web.Current(), std::move(answer["bubble"]));
         FitAnswer(answer);
         return answer;
       }},
      {"/bubble", "GET",
       [](WebSession& web, Params& params) {
         params.Done();
         nlohmann::json answer = BubbleWithEntry(web.Current(), BubbleJson(web.Current()));
         FitAnswer(answer);
         return answer;
       }},
      {"/group", "GET",
       [](WebSession& web, Params& params) {
         int group = params.Required("group");
         int page = params.Number("page").value_or(1);
         int pageSize = params.Number("pageSize").value_or(kDefaultPageSize);
         params.Done();
         nlohmann::json answer = GroupPageJson(web.Current(), group, page, pageSize);
         FitAnswer(answer);
         return answer;
       }},
      {"/results", "GET",
       [](WebSession& web, Params& params) {
         int page = params.Number("page").value_or(1);
         int pageSize = params.Number("pageSize").value_or(kDefaultPageSize);
         params.Done();
         nlohmann::json answer = ResultsPageJson(web.Current(), page, pageSize);
         FitAnswer(answer);
         return answer;
       }},
  };
  return routes;
}

/// The page's files: installed beside the sample, else the source tree's.
std::string WebFolder() {
  namespace fs = std::filesystem;
  // The error_code overloads keep a failed lookup from throwing, so it falls through to the source
  // tree's folder.
  std::error_code error;
  const fs::path program = fs::canonical("/proc/self/exe", error);
  if (!error) {
    const fs::path installed = (program.parent_path() / LUMO_INSTALLED_WEB).lexically_normal();
    if (fs::is_regular_file(installed / "index.html", error)) return installed.string();
  }
  return std::string(LUMO_SOURCE_DIR) + "/tools/compass-demo/web";
}

/// Each legend entry that is active, as (mode, position).
std::vector<std::pair<int, int>> ActiveEntries(Session& session) {
  std::vector<std::pair<int, int>> active;
  for (int m = 1; m <= 4; ++m) {
    std::vector<LegendLine> legend = session.Legend(m);
    for (std::size_t i = 0; i < legend.size(); ++i) {
      if (legend[i].active) active.emplace_back(m, static_cast<int>(i) + 1);
    }
  }
  return active;
}

}  // namespace

void FitAnswer(nlohmann::json& answer, std::size_t maxBytes) {
  if (JsonText(answer).size() <= maxBytes) return;
  std::vector<nlohmann::json*> lists = ObjectLists(answer);
  std::size_t longest = 0;
  for (const nlohmann::json* list : lists) longest = std::max(longest, list->size());
  // The most objects per list that fit, found by halving: a list of k objects
  // keeps its first k. Each step keeps fewer than the one before, so the
  // lists are cut further where they are.
  std::size_t keep = longest;
  while (keep > 0) {
    keep /= 2;
    for (nlohmann::json* list : lists) {
      if (list->size() > keep) list->erase(list->begin() + static_cast<std::ptrdiff_t>(keep), list->end());
    }
    answer["objectsCut"] = true;
    if (JsonText(answer).size() <= maxBytes) return;
  }
}

WebSession::WebSession(ResultsData data, WebSetup setup)
    : _data(std::move(data)), _setup(std::move(setup)) {
  _session = std::make_unique<Session>(_data, _setup.session);
}

WebSession::~WebSession() { Close(); }

nlohmann::json WebSession::Settings() {
  int limit = 0;
  if (_setup.session.shownLimit) {
    limit = *_setup.session.shownLimit;
  } else {
    // The bubble's own limit, as a new decoration has it.
    auto fresh = XALVar<lumref::QueryDeco>::Adopt(lumref::QueryDeco::Create());
    if (fresh) fresh->GetShownObjectLimit(limit);
  }
  const RunInfo& info = _setup.info;
  // Without clockSeconds the source is "system", the text is empty and "seconds" is left out;
  // otherwise clockFromOption decides between "option" and "file".
  nlohmann::json clock = {{"source", !info.clockSeconds       ? "system"
                                     : info.clockFromOption ? "option"
                                                            : "file"},
                          {"text", info.clockSeconds ? FormatTime(*info.clockSeconds) : ""}};
  if (info.clockSeconds) clock["seconds"] = *info.clockSeconds;
  return {{"language", xalhost::GetLanguage()},
          {"languages", CatalogLanguages(xalhost::GetCatalogFolder())},
          {"limit", limit},
          {"clock", std::move(clock)},
          {"results", info.resultsName},
          {"title", info.title},
          {"objects", _session ? _session->ObjectCount() : 0},
          {"mode", _session ? _session->Mode() : 0}};
}

void WebSession::Change(const std::optional<std::string>& language,
                        const std::optional<int>& limit) {
  // The catalogs are checked in the new language, so the host is switched first and switched back
  // on failure. Turning the InputError into a CommandError makes HandleApi answer 400 instead of
  // 500; the session has not been touched yet.
  const std::string previousLanguage = xalhost::GetLanguage();
  if (language) {
    xalhost::SetLanguage(*language);
    try {
      CheckCatalogs();
    } catch (const InputError& e) {
      xalhost::SetLanguage(previousLanguage);
      throw CommandError(e.what());
    }
  }
  const int mode = _session->Mode();
  // Taken while the old session still exists. Positions are kept rather than labels, because the
  // labels change with the language.
  const std::vector<std::pair<int, int>> active = ActiveEntries(*_session);
  // A copy, so that _setup still describes the old session if the new one cannot be made.
  SessionSetup setup = _setup.session;
  if (limit) setup.shownLimit = *limit;

  // One session at a time: a session installs the bubble view and the
  // frame's layout as the host's current ones until it closes.
  _session.reset();
  try {
    _session = std::make_unique<Session>(_data, setup);
  } catch (...) {
    // The previous session again, as it was made.
    xalhost::SetLanguage(previousLanguage);
    try {
      _session = std::make_unique<Session>(_data, _setup.session);
    } catch (...) {
    }
    // Rethrows the first error, not one swallowed just above. If the second attempt failed too,
    // _session stays null and HandleApi answers later calls with 503.
    throw;
  }
  _setup.session = setup;
  _setup.info.language = xalhost::GetLanguage();
  for (const auto& [m, position] : active) {
    _session->SetMode(m);
    std::vector<LegendLine> legend = _session->Legend();
    // The bounds test guards the index: position 3 needs at least three lines and reads legend[2].
    // An entry already active is left alone, and one whose position is gone is skipped.
    if (position <= static_cast<int>(legend.size()) && !legend[position - 1].active) {
      _session->Activate(position);
    }
  }
  _session->SetMode(mode);
}

long WebSession::Close() {
  // The results share their objects with the session, so both are dropped before counting;
  // otherwise those objects would still be counted as alive.
  _session.reset();
  _data = ResultsData();
  return xalhost::LiveComponentCount();
}

ApiReply HandleApi(WebSession& web, const ApiRequest& request) {
  if (!web.Open()) return {503, ErrorJson(Text("Error.ApiNoSession"))};
  // Tells 405 from 404: DELETE /settings matches a path but no method, while /nothing matches no
  // path.
  bool pathKnown = false;
  for (const Route& route : Routes()) {
    if (request.path != route.path) continue;
    pathKnown = true;
    if (request.method != route.method) continue;
    Params params(request.params);
    const int mode = web.Current().Mode();
    try {
      return {200, route.answer(web, params)};
    } catch (const Refusal& refusal) {
      // The mode needs no restoring here, since the routes throw a Refusal before they touch the
      // session.
      return {refusal.status, ErrorJson(refusal.message)};
    } catch (const CommandError& e) {
      // A refused call leaves the compass on its quadrant.
      web.Current().SetMode(mode);
      return {400, ErrorJson(e.what())};
    } catch (const InputError& e) {
      // A failed Change can leave no session at all, so Open is asked before Current. Other
      // exceptions pass through to Serve, which answers 500.
      if (web.Open()) web.Current().SetMode(mode);
      return {500, ErrorJson(e.what())};
    }
  }
  if (pathKnown) return {405, ErrorJson(Text("Error.ApiMethod", {request.method, request.path}))};
  return {404, ErrorJson(Text("Error.ApiNoCall", {request.path}))};
}

int ServeWebView(ResultsData data, WebSetup setup, const Options& options, std::ostream& out,
                 std::ostream& err) {
  WebSession web(std::move(data), std::move(setup));
  ServeOptions serve;
  serve.bind = options.bind;
  serve.port = options.port;
  serve.webFolder = WebFolder();
  int status = Serve(
      serve, [&](const ApiRequest& request) { return HandleApi(web, request); }, out, err);
  const long alive = web.Close();
  if (alive != 0) {
    err << "compass-demo: " << alive << " component(s) still alive after releasing everything"
        << std::endl;
    // A leftover component makes the exit status 1 even when Serve ended with 0.
    return 1;
  }
  return status;
}

}  // namespace compassdemo
