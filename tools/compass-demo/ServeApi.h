// The web view's JSON API over the demo's host session: the legend of a
// mode, activation, the bubble, one group's objects by page, and the
// session's settings (language, shown-object limit, clock), and the page's
// wording in the session's language.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/compass-demo/CommandLine.h"
#include "tools/compass-demo/Console.h"
#include "tools/compass-demo/ResultsFile.h"
#include "tools/compass-demo/Serve.h"
#include "tools/compass-demo/Session.h"

namespace compassdemo {

/// The page size of GET /group when the call gives none.
inline constexpr int kDefaultPageSize = 50;

/// The most bytes of JSON text one answer of the API holds. A bubble or a
/// page of a group that would hold more gives fewer of each group's objects
/// (the same number for every group, marked "objectsCut"); the rest are
/// reached page by page.
inline constexpr std::size_t kMaxAnswerBytes = 1024 * 1024;

/// Cuts the objects of `answer` (a bubble, an activation or a page of a
/// group) until its text holds at most `maxBytes`, as described above.
void FitAnswer(nlohmann::json& answer, std::size_t maxBytes = kMaxAnswerBytes);

/// How a web session is made, so that it can be made again.
struct WebSetup {
  SessionSetup session;
  RunInfo info;
};

/// The host session the web view drives. It can be made again in another
/// language or with another shown-object limit: the catalogs' texts are in
/// the groups and titles the plug-in has already made, so a language takes
/// effect on a session made with it.
class WebSession {
 public:
  /// Opens the session on `data`, which it keeps (sharing its result
  /// objects) to make the next ones; throws InputError as Session does.
  WebSession(ResultsData data, WebSetup setup);
  ~WebSession();
  WebSession(const WebSession&) = delete;
  WebSession& operator=(const WebSession&) = delete;

  /// False only when a new session could not be opened, nor the previous
  /// one again.
  bool Open() const { return _session != nullptr; }
  Session& Current() { return *_session; }

  /// {"language", "languages", "limit", "clock": {"source", "seconds",
  ///  "text"}, "results", "title", "objects", "mode"}.
  nlohmann::json Settings();

  /// Makes the session again, on the same results, with the host's language
  /// set to `language` and the bubble showing `limit` objects per group
  /// (each when given). The new session is on the same quadrant, and each
  /// entry that was active is activated again, so the bubble shows the same
  /// grouping in the new texts. Throws CommandError, with nothing changed,
  /// for a language the catalog folder does not have.
  void Change(const std::optional<std::string>& language, const std::optional<int>& limit);

  /// Releases the session and the results; gives the number of components
  /// still alive.
  long Close();

 private:
  ResultsData _data;
  WebSetup _setup;
  std::unique_ptr<Session> _session;
};

/// Answers one API call: GET /settings, POST /settings?language=&limit=,
/// GET /texts (the page's own wording), GET /legend?mode= (reads the legend of
/// a mode), POST /legend?mode= (makes it the compass's mode and gives its
/// legend), POST /activate?mode=&position=, GET /bubble,
/// GET /group?group=&page=&pageSize=. A call that is refused (unknown path,
/// another method, a parameter missing, unknown or not a number, a mode,
/// entry, group or page that is not there) gets a 4xx status with
/// {"error": "..."} in the session's language and leaves the session as it
/// was.
ApiReply HandleApi(WebSession& web, const ApiRequest& request);

/// compass-demo --serve: opens the session, serves it until a signal, and
/// releases everything. Gives the exit status.
int ServeWebView(ResultsData data, WebSetup setup, const Options& options, std::ostream& out,
                 std::ostream& err);

}  // namespace compassdemo
