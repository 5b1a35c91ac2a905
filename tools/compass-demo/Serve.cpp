#include "tools/compass-demo/Serve.h"

#include <fcntl.h>
#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>

#include "tools/compass-demo/Connections.h"
#include "tools/compass-demo/JsonView.h"

namespace compassdemo {

namespace {

constexpr std::size_t kMaxRequestBody = 64 * 1024;
/// The largest file of the page that is served.
constexpr std::size_t kMaxPageFile = 4 * 1024 * 1024;
/// How often the interface thread looks for a signal while no call comes.
constexpr std::chrono::milliseconds kSignalPoll{50};

/// JSON is UTF-8 by definition, so the type names no charset: with one, the
/// HTTP library would not compress the answer for a client that accepts it.
const char* const kJsonType = "application/json";

/// The calls handed from the connection threads to the thread that runs the
/// session, in the order they came.
class InterfaceThread {
 public:
  /// From a connection thread: runs `call` on the interface thread and waits
  /// for its reply. Nothing when the server is closing (the call never ran).
  /// An exception of the call comes out here.
  std::optional<ApiReply> Run(std::function<ApiReply()> call) {
    auto task = std::make_shared<std::packaged_task<ApiReply()>>(std::move(call));
    std::future<ApiReply> reply = task->get_future();
    {
      std::lock_guard<std::mutex> lock(_mutex);
      if (_closed) return std::nullopt;
      _calls.push_back(std::move(task));
    }
    _wake.notify_one();
    try {
      return reply.get();
    } catch (const std::future_error&) {
      return std::nullopt;  // dropped by Close
    }
  }

  /// On the interface thread: runs the calls waiting, or waits up to `wait`
  /// for one.
  void RunPending(std::chrono::milliseconds wait) {
    std::deque<std::shared_ptr<std::packaged_task<ApiReply()>>> calls;
    {
      std::unique_lock<std::mutex> lock(_mutex);
      _wake.wait_for(lock, wait, [&] { return !_calls.empty() || _stirred; });
      _stirred = false;
      calls.swap(_calls);
    }
    for (auto& call : calls) (*call)();
  }

  /// Ends a wait of RunPending early.
  void Stir() {
    {
      std::lock_guard<std::mutex> lock(_mutex);
      _stirred = true;
    }
    _wake.notify_one();
  }

  /// Takes no more calls; the ones waiting are dropped unrun.
  void Close() {
    std::deque<std::shared_ptr<std::packaged_task<ApiReply()>>> dropped;
    {
      std::lock_guard<std::mutex> lock(_mutex);
      _closed = true;
      dropped.swap(_calls);
    }
    // Destroying the tasks unrun tells their callers.
  }

 private:
  std::mutex _mutex;
  std::condition_variable _wake;
  std::deque<std::shared_ptr<std::packaged_task<ApiReply()>>> _calls;
  bool _closed = false;
  bool _stirred = false;
};

void SetJson(httplib::Response& res, int status, const nlohmann::json& body) {
  res.status = status;
  res.set_content(JsonText(body), kJsonType);
}

struct StaticFile {
  const char* path;
  const char* file;
  const char* type;
};

const StaticFile kStaticFiles[] = {
    {"/", "index.html", "text/html; charset=utf-8"},
    {"/index.html", "index.html", "text/html; charset=utf-8"},
    {"/compass.js", "compass.js", "text/javascript; charset=utf-8"},
    {"/compass.css", "compass.css", "text/css; charset=utf-8"},
    {"/favicon.svg", "favicon.svg", "image/svg+xml"},
};

bool IsLoopback(const std::string& address) {
  return address == "127.0.0.1" || address == "::1" || address == "localhost";
}

/// The address as it goes in a URL: an IPv6 address in brackets.
std::string UrlHost(const std::string& address) {
  return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

/// The Host header a browser sends to this server when it is on loopback.
/// Any other name there (one that a foreign site made resolve to 127.0.0.1)
/// is refused, so that no other site's page can drive the session.
bool KnownHost(const std::string& host, int port) {
  const std::string suffix = ":" + std::to_string(port);
  for (const char* name : {"127.0.0.1", "localhost", "[::1]"}) {
    if (host == name + suffix) return true;
  }
  return false;
}

/// How long a client may take and how much it may send: what a connection
/// and a request may take (see ConnectionLimits), and the library's own
/// settings on top.
ConnectionLimits ServerLimits() {
  ConnectionLimits limits;
  limits.maxBodyBytes = kMaxRequestBody;
  // An answer goes out as its head and then its body: without this, the
  // body waits for the client's delayed acknowledgement of the head (about
  // 40 ms on a kept-alive connection).
  limits.noDelay = true;
  return limits;
}

void SetServerLimits(httplib::Server& server) {
  server.set_keep_alive_timeout(2);
  server.set_keep_alive_max_count(100);
  server.set_payload_max_length(kMaxRequestBody);
  // The library's own choice would also share the port with another server
  // already on it; a second demo must be told that the port is taken.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
}

/// The Accept-Encoding of a request without "br". The HTTP library
/// compresses with brotli at its highest quality, which takes 0.2 to 0.3 s
/// for 50 KB of JSON, against a few milliseconds for gzip: a client that
/// accepts both gets gzip.
std::string WithoutBrotli(std::string_view accepted) {
  std::string kept;
  while (!accepted.empty()) {
    const std::size_t comma = accepted.find(',');
    std::string_view part = accepted.substr(0, comma);
    accepted = comma == std::string_view::npos ? std::string_view() : accepted.substr(comma + 1);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    const std::string_view coding = part.substr(0, part.find(';'));
    if (coding == "br" || coding.empty()) continue;
    if (!kept.empty()) kept += ", ";
    kept += part;
  }
  return kept;
}

/// Offers the library only the codings it compresses quickly (see
/// WithoutBrotli). The library hands its handlers the request it parsed, an
/// object of its own that is not const, so the header can be rewritten
/// before the answer is written.
void OfferQuickCodingsOnly(const httplib::Request& req) {
  if (!req.has_header("Accept-Encoding")) return;
  const std::string kept = WithoutBrotli(req.get_header_value("Accept-Encoding"));
  auto& headers = const_cast<httplib::Request&>(req).headers;
  headers.erase("Accept-Encoding");
  if (!kept.empty()) headers.emplace("Accept-Encoding", kept);
}

/// Holds SIGINT and SIGTERM back from every thread started while it lives,
/// so that the interface thread takes them; SIGPIPE (a browser that closed
/// its connection early) is ignored meanwhile.
class HeldSignals {
 public:
  HeldSignals() {
    sigemptyset(&_set);
    sigaddset(&_set, SIGINT);
    sigaddset(&_set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &_set, &_previousMask);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &_previousPipe);
  }
  ~HeldSignals() {
    sigaction(SIGPIPE, &_previousPipe, nullptr);
    pthread_sigmask(SIG_SETMASK, &_previousMask, nullptr);
  }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

  /// The signal that arrived, or 0.
  int Arrived() const {
    timespec none{0, 0};
    int signal = sigtimedwait(&_set, nullptr, &none);
    return signal > 0 ? signal : 0;
  }

 private:
  sigset_t _set;
  sigset_t _previousMask;
  struct sigaction _previousPipe {};
};

}  // namespace

bool ReadPageFile(const std::string& folder, const char* name, std::string& text) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  ::close(dir);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            static_cast<std::uintmax_t>(info.st_size) <= kMaxPageFile;
  text.clear();
  char chunk[16384];
  while (ok) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    text.append(chunk, static_cast<std::size_t>(n));
    ok = text.size() <= kMaxPageFile;
  }
  ::close(fd);
  return ok;
}

std::multimap<std::string, std::string> QueryParams(std::string_view query) {
  std::multimap<std::string, std::string> params;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view part = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (part.empty()) continue;
    const std::size_t equals = part.find('=');
    if (equals == std::string_view::npos) {
      params.emplace(PercentDecoded(part), std::string());
    } else {
      params.emplace(PercentDecoded(part.substr(0, equals)), PercentDecoded(part.substr(equals + 1)));
    }
  }
  return params;
}

std::string PercentDecoded(std::string_view text) {
  auto hex = [](char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
  };
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      decoded += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 &&
               hex(text[i + 2]) >= 0) {
      decoded += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

std::string EntityTag(std::string_view content) {
  // FNV-1a over the bytes, with the length: a change of the file changes it.
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : content) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char text[48];
  std::snprintf(text, sizeof text, "W/\"%016llx-%zx\"", static_cast<unsigned long long>(hash),
                content.size());
  return text;
}

bool MatchesEntityTag(std::string_view ifNoneMatch, std::string_view tag) {
  auto opaque = [](std::string_view t) {
    if (t.rfind("W/", 0) == 0) t.remove_prefix(2);
    return t;
  };
  const std::string_view wanted = opaque(tag);
  while (!ifNoneMatch.empty()) {
    const std::size_t comma = ifNoneMatch.find(',');
    std::string_view part = ifNoneMatch.substr(0, comma);
    ifNoneMatch = comma == std::string_view::npos ? std::string_view() : ifNoneMatch.substr(comma + 1);
    while (!part.empty() && (part.front() == ' ' || part.front() == '\t')) part.remove_prefix(1);
    while (!part.empty() && (part.back() == ' ' || part.back() == '\t')) part.remove_suffix(1);
    if (part == "*" || (!part.empty() && opaque(part) == wanted)) return true;
  }
  return false;
}

ApiRequest ApiRequestOf(const std::string& method, std::string_view target) {
  ApiRequest request;
  request.method = method;
  const std::size_t question = target.find('?');
  const std::string_view path = target.substr(0, question);
  request.path = PercentDecoded(path.substr(std::min<std::size_t>(path.size(), 4)));
  if (question != std::string_view::npos) request.params = QueryParams(target.substr(question + 1));
  return request;
}

int Serve(const ServeOptions& options, const ApiHandler& handler, std::ostream& out,
          std::ostream& err) {
  HeldSignals signals;
  InterfaceThread interface;
  GuardedServer server(ServerLimits());
  SetServerLimits(server);

  const bool loopback = IsLoopback(options.bind);
  int port = options.port;

  server.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
    OfferQuickCodingsOnly(req);
    if (loopback && !KnownHost(req.get_header_value("Host"), port)) {
      SetJson(res, 403, ErrorJson("this server answers only to 127.0.0.1:" +
                                  std::to_string(port) + " or localhost:" +
                                  std::to_string(port)));
      return httplib::Server::HandlerResponse::Handled;
    }
    // A page of another site may send a form here; only this server's own
    // page may change the session.
    const std::string origin = req.get_header_value("Origin");
    if (req.method != "GET" && req.method != "HEAD" && !origin.empty() &&
        origin != "http://" + req.get_header_value("Host")) {
      SetJson(res, 403, ErrorJson("requests from " + origin + " are not taken"));
      return httplib::Server::HandlerResponse::Handled;
    }
    // A browser also says where a request comes from when it sends no
    // Origin: a change from another site's page is refused all the same.
    const std::string site = req.get_header_value("Sec-Fetch-Site");
    if (req.method != "GET" && req.method != "HEAD" && !site.empty() && site != "same-origin" &&
        site != "none") {
      SetJson(res, 403, ErrorJson("requests from a " + site + " page are not taken"));
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  auto api = [&](const httplib::Request& req, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    ApiRequest call = ApiRequestOf(req.method, req.target);
    std::optional<ApiReply> reply = interface.Run([&] { return handler(call); });
    if (!reply) {
      SetJson(res, 503, ErrorJson("the server is stopping"));
      return;
    }
    SetJson(res, reply->status, reply->body);
  };
  auto page = [&](const httplib::Request& req, httplib::Response& res) {
    if (req.path.rfind("/api/", 0) == 0) {
      api(req, res);
      return;
    }
    for (const StaticFile& file : kStaticFiles) {
      if (req.path != file.path) continue;
      std::string text;
      if (!ReadPageFile(options.webFolder, file.file, text)) {
        SetJson(res, 500, ErrorJson(std::string("the page's file ") + file.file +
                                    " cannot be read from " + options.webFolder));
        return;
      }
      // Kept, but asked again each time: an unchanged file is answered 304
      // without its body.
      const std::string tag = EntityTag(text);
      res.set_header("ETag", tag);
      res.set_header("Cache-Control", "no-cache");
      res.set_header("Vary", "Accept-Encoding");
      // The page needs nothing from another address.
      res.set_header("Content-Security-Policy",
                     "default-src 'none'; script-src 'self'; style-src 'self'; "
                     "connect-src 'self'; img-src 'self'; base-uri 'none'; "
                     "form-action 'none'; frame-ancestors 'none'");
      res.set_header("X-Content-Type-Options", "nosniff");
      if (MatchesEntityTag(req.get_header_value("If-None-Match"), tag)) {
        res.status = 304;
        return;
      }
      res.set_content(text, file.type);
      return;
    }
    SetJson(res, 404, ErrorJson("no page " + req.path));
  };
  auto postOnly = [&](const httplib::Request& req, httplib::Response& res) {
    if (req.path.rfind("/api/", 0) == 0) {
      api(req, res);
      return;
    }
    res.set_header("Allow", "GET");
    SetJson(res, 405, ErrorJson(req.path + " takes GET only"));
  };
  auto refused = [&](const httplib::Request& req, httplib::Response& res) {
    res.set_header("Allow", "GET, POST");
    SetJson(res, 405, ErrorJson(req.method + " is not taken; use GET or POST"));
  };
  server.Get(".*", page);
  server.Post(".*", postOnly);
  server.Put(".*", refused);
  server.Patch(".*", refused);
  server.Delete(".*", refused);
  server.Options(".*", refused);
  // Whatever the library refuses itself (a malformed request line, a body
  // too large) still gets a JSON error.
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) {
      res.set_content(JsonText(ErrorJson("HTTP status " + std::to_string(res.status))),
                      kJsonType);
    }
  });
  server.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr thrown) {
        std::string message = "the request failed";
        try {
          if (thrown) std::rethrow_exception(thrown);
        } catch (const std::exception& e) {
          message = e.what();
        } catch (...) {
        }
        SetJson(res, 500, ErrorJson(message));
      });

  errno = 0;
  if (options.port == 0) {
    port = server.bind_to_any_port(options.bind);
    if (port <= 0) port = -1;
  } else if (!server.bind_to_port(options.bind, options.port)) {
    port = -1;
  }
  if (port < 0) {
    const int error = errno;
    err << "compass-demo: cannot listen on " << UrlHost(options.bind) << ":" << options.port
        << (error ? std::string(": ") + std::strerror(error) : std::string()) << std::endl;
    return 1;
  }

  server.WidenBacklog();

  std::atomic<bool> listening{true};
  std::thread listener([&] {
    server.listen_after_bind();
    listening = false;
    interface.Stir();
  });
  // stop() only acts on a server that has begun to listen.
  while (!server.is_running() && listening) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  out << "compass-demo: serving http://" << UrlHost(options.bind) << ":" << port
      << "/ (Ctrl-C stops it)" << std::endl;

  int signal = 0;
  while (listening && (signal = signals.Arrived()) == 0) interface.RunPending(kSignalPoll);

  interface.Close();
  server.stop();
  listener.join();
  server.CloseConnections();
  if (signal == 0) {
    err << "compass-demo: the server stopped listening" << std::endl;
    return 1;
  }
  err << "compass-demo: " << (signal == SIGINT ? "interrupted" : "terminated")
      << "; the server is stopped" << std::endl;
  return 0;
}

}  // namespace compassdemo
