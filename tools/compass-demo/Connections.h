// The web server's connections, read so that no client can hold the server:
// one thread waits on every connection at once and gathers each request,
// head and body, within fixed limits and times; only a request that has
// fully arrived goes to a worker thread, which lets the HTTP library parse
// and answer it from memory. A slow or idle client therefore costs a buffer,
// never a thread, and the page keeps answering while many such clients are
// connected.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <memory>

namespace compassdemo {

/// What one connection and one request may take. A request past a limit
/// gets an HTTP error (a JSON body) and its connection is closed.
struct ConnectionLimits {
  std::size_t maxLineBytes = 8 * 1024;   ///< the request line or one header line (414 / 431)
  std::size_t maxHeaderLines = 100;      ///< header lines of one request (431)
  std::size_t maxHeadBytes = 32 * 1024;  ///< the request line and headers together (431)
  std::size_t maxBodyBytes = 64 * 1024;  ///< the body, after its chunks are joined (413)
  /// From a request's first byte to its last (408).
  std::chrono::milliseconds requestTime{10000};
  /// The longest wait for the next byte of a request that has begun (408).
  std::chrono::milliseconds readTime{5000};
  /// The longest wait for a client to take the next part of an answer.
  std::chrono::milliseconds writeTime{5000};
  std::size_t maxPerAddress = 256;  ///< open connections from one address (503)
  std::size_t maxConnections = 512;  ///< open connections in all (503)
  std::size_t workers = 8;           ///< threads that answer requests that have arrived
  bool noDelay = false;              ///< TCP_NODELAY on each connection
};

/// An httplib::Server whose connections are read as described above. The
/// library's routes, handlers, keep-alive settings (count and idle time) and
/// payload limit apply as usual; its read and write timeouts and thread pool
/// do not (the limits above replace them).
class GuardedServer : public httplib::Server {
 public:
  explicit GuardedServer(const ConnectionLimits& limits);
  ~GuardedServer() override;
  GuardedServer(const GuardedServer&) = delete;
  GuardedServer& operator=(const GuardedServer&) = delete;

  /// After a bind: lets the system queue as many new connections as it
  /// takes (the library asks for 5, and a burst of clients past that waits
  /// a second or more for the system to retry).
  void WidenBacklog();

  /// Closes every connection and ends the threads; call after stop() and
  /// after the thread that listened has returned. Also done on destruction.
  void CloseConnections();

  struct Front;

 private:
  bool process_and_close_socket(socket_t sock) override;

  std::unique_ptr<Front> _front;
};

}  // namespace compassdemo
