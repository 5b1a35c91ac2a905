#include "tools/compass-demo/Connections.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tools/compass-demo/JsonView.h"

namespace compassdemo {

namespace {

using Clock = std::chrono::steady_clock;

/// The most one read of a connection takes.
constexpr std::size_t kReadChunk = 16 * 1024;
/// A refused request's connection is read a little longer (and what comes
/// is dropped), so that the client sees the answer rather than a reset.
constexpr std::chrono::milliseconds kDrainTime{2000};
constexpr std::size_t kDrainBytes = 4 * 1024 * 1024;
/// The longest line of a chunk's size.
constexpr std::size_t kMaxChunkLine = 1024;

struct Refusal {
  int status;
  std::string message;
};

const char* Reason(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Error";
  }
}

/// The whole answer to a refused request: a JSON error, and the connection
/// closes after it.
std::string RefusalText(const Refusal& refusal) {
  const std::string body = JsonText(ErrorJson(refusal.message));
  return "HTTP/1.1 " + std::to_string(refusal.status) + " " + Reason(refusal.status) +
         "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" +
         body;
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

/// Finds where one request ends in the bytes a connection has sent: its
/// head up to the empty line, then a body of Content-Length bytes or in
/// chunks, within the limits. Fed the connection's buffer again each time
/// more has come; it resumes where it stopped.
class RequestFramer {
 public:
  explicit RequestFramer(const ConnectionLimits& limits) : _limits(limits) {}

  void Reset() { *this = RequestFramer(_limits); }

  /// The request's length once it has fully arrived; nothing while more is
  /// needed. Throws Refusal for a request past a limit or malformed.
  std::optional<std::size_t> Advance(std::string_view bytes) {
    if (_phase == Phase::Head) ScanHead(bytes);
    if (_phase == Phase::Length) {
      if (bytes.size() - _headEnd >= _bodyLength) return _headEnd + _bodyLength;
      return std::nullopt;
    }
    if (_phase == Phase::Chunked) return ScanChunks(bytes);
    return std::nullopt;
  }

 private:
  enum class Phase { Head, Length, Chunked };
  enum class Chunk { SizeLine, Data, Trailer };

  void ScanHead(std::string_view bytes) {
    for (; _at < bytes.size(); ++_at) {
      if (_at + 1 > _limits.maxHeadBytes) {
        throw Refusal{431, "the request's head is longer than " +
                               std::to_string(_limits.maxHeadBytes) + " bytes"};
      }
      if (bytes[_at] != '\n') {
        if (_at - _lineStart >= _limits.maxLineBytes + 1) LineTooLong();
        continue;
      }
      const std::size_t lineStart = _lineStart;
      _lineStart = _at + 1;
      const bool crlf = _at > lineStart && bytes[_at - 1] == '\r';
      if (_at - lineStart > _limits.maxLineBytes + 1) LineTooLong();
      if (crlf && _at - lineStart == 1) {
        _headEnd = _at + 1;
        ++_at;
        ReadFraming(bytes.substr(0, _headEnd));
        return;
      }
      if (++_lines > _limits.maxHeaderLines + 1) {
        throw Refusal{431, "the request has more than " +
                               std::to_string(_limits.maxHeaderLines) + " header lines"};
      }
    }
  }

  [[noreturn]] void LineTooLong() const {
    if (_lines == 0) {
      throw Refusal{414, "the request line is longer than " +
                             std::to_string(_limits.maxLineBytes) + " bytes"};
    }
    throw Refusal{431, "a header line is longer than " + std::to_string(_limits.maxLineBytes) +
                           " bytes"};
  }

  /// From the head's Content-Length and Transfer-Encoding, how the body ends.
  void ReadFraming(std::string_view head) {
    std::optional<std::string_view> length, coding;
    std::size_t codings = 0;
    std::size_t start = head.find('\n') + 1;  // past the request line
    while (start < head.size()) {
      std::size_t end = head.find('\n', start);
      std::string_view line = head.substr(start, end - start);
      start = end + 1;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      const std::size_t colon = line.find(':');
      if (colon == std::string_view::npos) continue;
      const std::string_view name = line.substr(0, colon), value = Trimmed(line.substr(colon + 1));
      if (SameName(name, "Content-Length")) {
        if (length && *length != value) throw Refusal{400, "two different Content-Length headers"};
        length = value;
      } else if (SameName(name, "Transfer-Encoding")) {
        ++codings;
        coding = value;
      }
    }
    if (coding) {
      if (codings > 1 || length) {
        throw Refusal{400, "a request with Transfer-Encoding must have it once and no Content-Length"};
      }
      if (!SameName(*coding, "chunked")) {
        throw Refusal{501, "the transfer coding \"" + std::string(*coding) + "\" is not taken"};
      }
      _phase = Phase::Chunked;
      _at = _headEnd;
      return;
    }
    _phase = Phase::Length;
    _bodyLength = 0;
    if (!length) return;
    if (length->empty() || length->size() > 18 ||
        !std::all_of(length->begin(), length->end(), [](char c) { return c >= '0' && c <= '9'; })) {
      throw Refusal{400, "the Content-Length \"" + std::string(*length) + "\" is not a number"};
    }
    _bodyLength = std::stoull(std::string(*length));
    if (_bodyLength > _limits.maxBodyBytes) BodyTooLarge();
  }

  [[noreturn]] void BodyTooLarge() const {
    throw Refusal{413, "the request's body is larger than " +
                           std::to_string(_limits.maxBodyBytes) + " bytes"};
  }

  std::optional<std::size_t> ScanChunks(std::string_view bytes) {
    // The chunks' own lines may not make the body much larger than its data.
    if (bytes.size() - _headEnd > 2 * _limits.maxBodyBytes + kMaxChunkLine) BodyTooLarge();
    for (;;) {
      if (_chunk == Chunk::Data) {
        if (bytes.size() - _at < _chunkLeft + 2) return std::nullopt;
        if (bytes.substr(_at + _chunkLeft, 2) != "\r\n") {
          throw Refusal{400, "a chunk of the body does not end with CR LF"};
        }
        _at += _chunkLeft + 2;
        _chunk = Chunk::SizeLine;
        continue;
      }
      const std::size_t end = bytes.find("\r\n", _at);
      const std::size_t limit = _chunk == Chunk::SizeLine ? kMaxChunkLine : _limits.maxLineBytes;
      if (end == std::string_view::npos) {
        if (bytes.size() - _at > limit) throw Refusal{400, "a line of the chunked body is too long"};
        return std::nullopt;
      }
      if (end - _at > limit) throw Refusal{400, "a line of the chunked body is too long"};
      const std::string_view line = bytes.substr(_at, end - _at);
      _at = end + 2;
      if (_chunk == Chunk::Trailer) {
        if (line.empty()) return _at;
        if (++_trailerLines > _limits.maxHeaderLines) {
          throw Refusal{431, "the body's trailer has too many lines"};
        }
        continue;
      }
      std::size_t digits = 0, size = 0;
      while (digits < line.size() && std::isxdigit(static_cast<unsigned char>(line[digits]))) {
        if (digits == 8) BodyTooLarge();
        const char c = line[digits];
        size = size * 16 + static_cast<std::size_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        ++digits;
      }
      const std::string_view rest = Trimmed(line.substr(digits));
      if (digits == 0 || (!rest.empty() && rest.front() != ';')) {
        throw Refusal{400, "a chunk's size is not a hexadecimal number"};
      }
      _bodyData += size;
      if (_bodyData > _limits.maxBodyBytes) BodyTooLarge();
      if (size == 0) {
        _chunk = Chunk::Trailer;
      } else {
        _chunk = Chunk::Data;
        _chunkLeft = size;
      }
    }
  }

  ConnectionLimits _limits;
  Phase _phase = Phase::Head;
  std::size_t _at = 0;         ///< where the scan goes on
  std::size_t _lineStart = 0;  ///< the head's line being read
  std::size_t _lines = 0;      ///< the head's lines so far, the request line first
  std::size_t _headEnd = 0;
  std::size_t _bodyLength = 0;
  Chunk _chunk = Chunk::SizeLine;
  std::size_t _chunkLeft = 0;
  std::size_t _bodyData = 0;
  std::size_t _trailerLines = 0;
};

}  // namespace

/// One client connection, owned by the reading thread while it waits for a
/// request and by a worker while its request is answered.
struct Connection {
  Connection(int socket, const ConnectionLimits& limits) : fd(socket), framer(limits) {}
  ~Connection() {
    if (fd >= 0) {
      ::shutdown(fd, SHUT_RDWR);
      ::close(fd);
    }
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  int fd;
  std::string address;
  int port = 0;
  std::string localAddress;
  int localPort = 0;
  std::string buffer;  ///< what came and is not yet answered
  RequestFramer framer;
  bool begun = false;  ///< a request has begun to come
  Clock::time_point started, lastByte, idleSince;
  std::size_t served = 0;
  bool counted = false;  ///< in the counts of open connections (a refused one is not)
  bool draining = false;
  Clock::time_point drainUntil;
  std::size_t drained = 0;
};

namespace {

void AddressOf(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  ip = text;
}

/// One request, fully arrived, as the HTTP library reads it; the answer goes
/// straight to the connection, each part within the write time.
class RequestStream final : public httplib::Stream {
 public:
  RequestStream(const Connection& connection, std::string_view request,
                std::chrono::milliseconds writeTime)
      : _connection(connection), _request(request), _writeTime(writeTime) {}

  bool is_readable() const override { return _at < _request.size(); }
  bool is_writable() const override { return Wait(POLLOUT, _writeTime); }

  ssize_t read(char* ptr, size_t size) override {
    const std::size_t n = std::min(size, _request.size() - _at);
    std::memcpy(ptr, _request.data() + _at, n);
    _at += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    std::size_t sent = 0;
    while (sent < size) {
      const ssize_t n = ::send(_connection.fd, ptr + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (!Wait(POLLOUT, _writeTime)) return -1;
      } else {
        return -1;
      }
    }
    return static_cast<ssize_t>(size);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = _connection.address;
    port = _connection.port;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = _connection.localAddress;
    port = _connection.localPort;
  }
  socket_t socket() const override { return _connection.fd; }

 private:
  bool Wait(short events, std::chrono::milliseconds time) const {
    pollfd one{_connection.fd, events, 0};
    int ready;
    do {
      ready = ::poll(&one, 1, static_cast<int>(time.count()));
    } while (ready < 0 && errno == EINTR);
    return ready > 0 && (one.revents & (POLLERR | POLLNVAL)) == 0;
  }

  const Connection& _connection;
  std::string_view _request;
  std::size_t _at = 0;
  std::chrono::milliseconds _writeTime;
};

/// Runs each task as it is given: the library's listening thread hands every
/// accepted connection to GuardedServer::process_and_close_socket, which only
/// passes it on.
class AtOnce final : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override {}
};

}  // namespace

struct GuardedServer::Front {
  Front(GuardedServer& server, const ConnectionLimits& limits) : server(server), limits(limits) {
    wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    reader = std::thread([this] { Read(); });
    for (std::size_t i = 0; i < limits.workers; ++i) workers.emplace_back([this] { Work(); });
  }
  ~Front() { Close(); }

  /// From the listening thread: takes a new connection, or refuses it when
  /// its address, or the server, has too many.
  void Accept(int fd) {
    std::unique_ptr<Connection> connection;
    try {
      connection = std::make_unique<Connection>(fd, limits);
    } catch (const std::exception&) {
      ::close(fd);  // out of memory: this connection closes, the server goes on
      return;
    }
    try {
      Admit(std::move(connection));
    } catch (const std::exception&) {
      // Closed by the connection's end.
    }
  }

  /// Counts a new connection in, or refuses it; hands it to the reading thread.
  void Admit(std::unique_ptr<Connection> connection) {
    const int fd = connection->fd;
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      AddressOf(address, connection->address, connection->port);
    }
    size = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      AddressOf(address, connection->localAddress, connection->localPort);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (limits.noDelay) {
      int yes = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (closing) return;  // closed at once
    arriving.reserve(arriving.size() + 1);
    std::size_t& fromThere = perAddress[connection->address];
    if (fromThere < limits.maxPerAddress && open < limits.maxConnections) {
      ++fromThere;
      ++open;
      connection->counted = true;
      connection->idleSince = Clock::now();
    } else {
      if (fromThere == 0) perAddress.erase(connection->address);
      // Refused: the answer, then what the client still sends is read for a
      // moment, so that it sees the answer rather than a reset. Past as many
      // refused ones as open ones, it closes at once.
      if (lingering >= limits.maxConnections) return;
      ++lingering;
      Refuse(*connection, {503, "too many connections from " + connection->address});
    }
    arriving.push_back(std::move(connection));
    StirLocked();
  }

  void Stir() {
    std::lock_guard<std::mutex> lock(mutex);
    StirLocked();
  }
  void StirLocked() {
    if (wake < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake, &one, sizeof one);
  }

  /// Forgets a connection that is closing.
  void Forget(Connection& connection) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!connection.counted) {
      --lingering;
      return;
    }
    --open;
    auto found = perAddress.find(connection.address);
    if (found != perAddress.end() && --found->second == 0) perAddress.erase(found);
  }
  void Drop(std::unique_ptr<Connection> connection) {
    Forget(*connection);
    connection.reset();
  }

  /// Answers a refused request and reads what the client still sends for a
  /// short while, dropping it, before the connection closes.
  void Refuse(Connection& connection, const Refusal& refusal) {
    const std::string answer = RefusalText(refusal);
    [[maybe_unused]] ssize_t sent =
        ::send(connection.fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(connection.fd, SHUT_WR);
    connection.buffer.clear();
    connection.buffer.shrink_to_fit();
    connection.draining = true;
    connection.drainUntil = Clock::now() + kDrainTime;
  }

  /// Looks at what a connection holds: a request that has arrived goes to
  /// the workers (true); one that cannot be taken is refused.
  bool Frame(std::unique_ptr<Connection>& connection) {
    if (connection->buffer.empty()) return false;
    if (!connection->begun) {
      connection->begun = true;
      connection->started = connection->lastByte = Clock::now();
    }
    try {
      std::optional<std::size_t> end = connection->framer.Advance(connection->buffer);
      if (!end) return false;
      {
        std::lock_guard<std::mutex> lock(mutex);
        ready.push_back({std::move(connection), *end});
      }
      readyChanged.notify_one();
      return true;
    } catch (const Refusal& refusal) {
      Refuse(*connection, refusal);
      return false;
    }
  }

  /// Reads whatever has come on one connection. False when it is to close.
  bool Take(Connection& connection) {
    char chunk[kReadChunk];
    const ssize_t n = ::recv(connection.fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    if (n == 0) return false;
    if (connection.draining) {
      connection.drained += static_cast<std::size_t>(n);
      return connection.drained < kDrainBytes;
    }
    connection.buffer.append(chunk, static_cast<std::size_t>(n));
    connection.lastByte = Clock::now();
    return true;
  }

  /// When a connection that waits must be closed or refused.
  Clock::time_point Deadline(const Connection& connection) const {
    if (connection.draining) return connection.drainUntil;
    if (connection.begun) {
      return std::min(connection.started + limits.requestTime, connection.lastByte + limits.readTime);
    }
    return connection.idleSince + std::chrono::seconds(std::max<time_t>(server.keep_alive_timeout_sec_, 1));
  }

  /// The reading thread: waits on every connection that has no request
  /// being answered.
  void Read() {
    std::list<std::unique_ptr<Connection>> waiting;
    std::vector<pollfd> polled;
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (closing) break;
        for (auto& connection : arriving) waiting.push_back(std::move(connection));
        arriving.clear();
      }
      // A connection back from a worker may already hold its next request.
      for (auto it = waiting.begin(); it != waiting.end();) {
        if (!(*it)->begun && !(*it)->draining && Frame(*it)) {
          it = waiting.erase(it);
        } else {
          ++it;
        }
      }
      const Clock::time_point now = Clock::now();
      Clock::time_point next = now + std::chrono::seconds(1);
      polled.assign(1, pollfd{wake, POLLIN, 0});
      for (auto it = waiting.begin(); it != waiting.end();) {
        const Clock::time_point deadline = Deadline(**it);
        if (deadline <= now) {
          if ((*it)->begun && !(*it)->draining) {
            Refuse(**it, {408, "the request did not arrive in time"});
            next = std::min(next, Deadline(**it));
            ++it;
          } else {
            Drop(std::move(*it));
            it = waiting.erase(it);
          }
          continue;
        }
        next = std::min(next, deadline);
        polled.push_back(pollfd{(*it)->fd, POLLIN, 0});
        ++it;
      }
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
      if (::poll(polled.data(), polled.size(), static_cast<int>(wait)) < 0 && errno != EINTR) break;
      if (polled[0].revents) {
        std::uint64_t count;
        [[maybe_unused]] ssize_t n = ::read(wake, &count, sizeof count);
      }
      std::size_t at = 1;
      for (auto it = waiting.begin(); it != waiting.end() && at < polled.size();) {
        if ((*it)->fd != polled[at].fd) {  // refused above, not polled this round
          ++it;
          continue;
        }
        const short events = polled[at++].revents;
        if (!events) {
          ++it;
          continue;
        }
        bool keep = false, handed = false;
        try {
          keep = Take(**it);
          handed = keep && !(*it)->draining && Frame(*it);
        } catch (const std::exception&) {
          keep = false;  // out of memory: this connection closes, the others go on
        }
        if (handed) {
          it = waiting.erase(it);
        } else if (!keep) {
          Drop(std::move(*it));
          it = waiting.erase(it);
        } else {
          ++it;
        }
      }
    }
    for (auto& connection : waiting) Drop(std::move(connection));
  }

  struct Ready {
    std::unique_ptr<Connection> connection;
    std::size_t length;
  };

  /// A worker: answers requests that have arrived, one at a time.
  void Work() {
    for (;;) {
      Ready job;
      {
        std::unique_lock<std::mutex> lock(mutex);
        readyChanged.wait(lock, [&] { return closing || !ready.empty(); });
        if (ready.empty()) return;
        job = std::move(ready.front());
        ready.pop_front();
      }
      Connection& connection = *job.connection;
      bool closing_now;
      {
        std::lock_guard<std::mutex> lock(mutex);
        closing_now = closing;
      }
      const bool last = ++connection.served >= server.keep_alive_max_count_ || closing_now;
      bool closed = false;
      bool answered = false;
      try {
        const std::string request = connection.buffer.substr(0, job.length);
        connection.buffer.erase(0, job.length);
        RequestStream stream(connection, request, limits.writeTime);
        answered = server.process_request(stream, last, closed, nullptr);
      } catch (const std::exception&) {
        answered = false;
      }
      if (!answered || closed || last) {
        Drop(std::move(job.connection));
        continue;
      }
      connection.framer.Reset();
      connection.begun = false;
      connection.idleSince = Clock::now();
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (!closing) {
          arriving.push_back(std::move(job.connection));
          StirLocked();
        }
      }
      if (job.connection) Drop(std::move(job.connection));  // the server is closing
    }
  }

  void Close() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (closed) return;
      closed = closing = true;
    }
    Stir();
    readyChanged.notify_all();
    if (reader.joinable()) reader.join();
    for (std::thread& worker : workers) worker.join();
    workers.clear();
    std::deque<Ready> left;
    std::vector<std::unique_ptr<Connection>> notTaken;
    {
      std::lock_guard<std::mutex> lock(mutex);
      left.swap(ready);
      notTaken.swap(arriving);
    }
    for (Ready& job : left) Drop(std::move(job.connection));
    for (auto& connection : notTaken) Drop(std::move(connection));
    std::lock_guard<std::mutex> lock(mutex);
    if (wake >= 0) ::close(wake);
    wake = -1;
  }

  GuardedServer& server;
  const ConnectionLimits limits;
  int wake = -1;
  std::mutex mutex;
  std::condition_variable readyChanged;
  bool closing = false;
  bool closed = false;
  std::vector<std::unique_ptr<Connection>> arriving;  ///< new, or back from a worker
  std::deque<Ready> ready;
  std::map<std::string, std::size_t> perAddress;
  std::size_t open = 0;
  std::size_t lingering = 0;  ///< refused at once, read a moment before they close
  std::thread reader;
  std::vector<std::thread> workers;
};

GuardedServer::GuardedServer(const ConnectionLimits& limits) {
  new_task_queue = [] { return new AtOnce; };
  _front = std::make_unique<Front>(*this, limits);
}

GuardedServer::~GuardedServer() { CloseConnections(); }

void GuardedServer::CloseConnections() { _front->Close(); }

void GuardedServer::WidenBacklog() {
  const socket_t listening = svr_sock_;
  if (listening != INVALID_SOCKET) ::listen(listening, SOMAXCONN);
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
  _front->Accept(sock);
  return true;
}

}  // namespace compassdemo
