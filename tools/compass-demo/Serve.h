// The demo's local web server: the page's static files and a JSON API whose
// calls run one at a time on the thread that called Serve, as the host's
// interface thread runs the compass.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace compassdemo {

/// One call of the JSON API: "GET" or "POST", the path below /api
/// ("/legend") and the query's parameters, percent-decoded.
struct ApiRequest {
  std::string method;
  std::string path;
  std::multimap<std::string, std::string> params;
};

/// The answer: an HTTP status and its JSON body ({"error": "..."} for a
/// status of 400 and above).
struct ApiReply {
  int status = 200;
  nlohmann::json body;
};

/// The parameters of a query ("mode=1&position=2"), each percent-decoded
/// ('+' a space) and split at its first '=' (a part without one has an
/// empty value). Every part is kept, a repeated name as often as it comes,
/// so that the handler can refuse it; empty parts are skipped.
std::multimap<std::string, std::string> QueryParams(std::string_view query);
std::string PercentDecoded(std::string_view text);

/// The call of a request to "/api/...": its method, its path below /api,
/// and the parameters of its query.
ApiRequest ApiRequestOf(const std::string& method, std::string_view target);

/// Reads the page's file `name` from `folder` when it is a regular file
/// there of at most 4 MiB: a symbolic link (to a file inside the folder or
/// not) is not followed, and a folder, a device or a pipe is not read.
bool ReadPageFile(const std::string& folder, const char* name, std::string& text);

/// The entity tag of a static file's `content`: weak (W/"..."), since the
/// server may send it compressed or not, and the same for the same content.
std::string EntityTag(std::string_view content);

/// Whether an If-None-Match header names `tag` (or is "*"): a list of tags,
/// each weak or strong, compared weakly.
bool MatchesEntityTag(std::string_view ifNoneMatch, std::string_view tag);

/// Answers one call; may throw, which answers 500 with the message.
using ApiHandler = std::function<ApiReply(const ApiRequest&)>;

struct ServeOptions {
  std::string bind = "127.0.0.1";
  int port = 0;           ///< 0: a free port, printed
  std::string webFolder;  ///< index.html, compass.js, compass.css, favicon.svg
};

/// Listens on options.bind:options.port, prints "compass-demo: serving
/// http://ADDRESS:PORT/" on `out`, and answers requests until SIGINT or
/// SIGTERM arrives (both are held back from every thread while it runs and
/// taken by this one). The connections are read by one thread within the
/// limits of ConnectionLimits, a request that has fully arrived is answered
/// on one of a few worker threads, and every API call is handed to the
/// calling thread and runs there, one at a time. A request the server cannot take (an unknown path, another method)
/// gets a 4xx status with a JSON error and reaches no handler.
///
/// Gives 0 after a signal, 1 when it cannot listen (the reason on `err`).
int Serve(const ServeOptions& options, const ApiHandler& handler, std::ostream& out,
          std::ostream& err);

}  // namespace compassdemo
