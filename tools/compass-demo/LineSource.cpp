/*
 * Reads commands a line at a time, either byte by byte from a stream or through libedit, and
 * reports each outcome as a Result. Both readers drop one trailing '\r' before they measure the
 * line against kMaxCommandLine. DescriptorBuffer can sit under the stream: it keeps errno and
 * throws, which the stream turns into its bad state, so Next can tell a read error from the end.
 */
#include "tools/compass-demo/LineSource.h"

#include <editline/readline.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <istream>

namespace compassdemo {

namespace {

void DropCarriageReturn(std::string& line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

class Plain : public LineSource {
 public:
  explicit Plain(std::istream& in) : _in(in) {}

  Result Next(std::string& line) override {
    line.clear();
    std::size_t length = 0;
    for (;;) {
      const int c = _in.get();
      if (c == std::char_traits<char>::eof()) {
        if (_in.bad()) {
          line = "cannot read standard input";
          const auto* buffer = dynamic_cast<const DescriptorBuffer*>(_in.rdbuf());
          if (buffer && buffer->Error() != 0) line += std::string(": ") + std::strerror(buffer->Error());
          return Result::Failed;
        }
        // A last line without '\n' still counts: "abc" at the end of input gives Line, and the
        // following call gives End.
        if (length == 0) return Result::End;
        break;
      }
      if (c == '\n') break;
      ++length;
      // Stores up to 4097 bytes, so that 4096 bytes and a '\r' still fit the limit once the '\r'
      // is dropped. Later bytes are only counted, which bounds the memory used.
      if (length <= kMaxCommandLine + 1) line.push_back(static_cast<char>(c));
      if (length > kMaxSkippedLine) {
        line = "standard input holds a line of more than " + std::to_string(kMaxSkippedLine) +
               " bytes";
        return Result::Failed;
      }
    }
    DropCarriageReturn(line);
    if (line.size() > kMaxCommandLine) {
      line.clear();
      return Result::TooLong;
    }
    return Result::Line;
  }

  bool Interactive() const override { return false; }

 private:
  std::istream& _in;
};

class Terminal : public LineSource {
 public:
  // The history belongs to the library, not to this object, so destroying one Terminal clears it
  // for the whole process.
  explicit Terminal(std::string prompt) : _prompt(std::move(prompt)) { using_history(); }
  ~Terminal() override { clear_history(); }

  Result Next(std::string& line) override {
    char* typed = readline(_prompt.c_str());
    if (!typed) return Result::End;
    line = typed;
    // readline allocates the line with malloc and the caller owns it.
    std::free(typed);
    DropCarriageReturn(line);
    if (line.size() > kMaxCommandLine) {
      line.clear();
      return Result::TooLong;
    }
    if (line.find_first_not_of(" \t") != std::string::npos) add_history(line.c_str());
    return Result::Line;
  }

  bool Interactive() const override { return true; }

 private:
  std::string _prompt;
};

}  // namespace

DescriptorBuffer::int_type DescriptorBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  // An earlier error is final: no further read is tried.
  if (_error != 0) throw std::ios_base::failure("cannot read");
  ssize_t n;
  // A signal can interrupt read before any data arrives; that is retried, not reported.
  do {
    n = ::read(_fd, _buffer, sizeof _buffer);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    // The stream takes this as a read error: it goes bad, the reader stops.
    _error = errno;
    throw std::ios_base::failure("cannot read");
  }
  if (n == 0) return traits_type::eof();
  setg(_buffer, _buffer, _buffer + n);
  return traits_type::to_int_type(*gptr());
}

// The reader keeps a reference, so `in` must outlive it.
std::unique_ptr<LineSource> PlainLines(std::istream& in) { return std::make_unique<Plain>(in); }

std::unique_ptr<LineSource> TerminalLines(const std::string& prompt) {
  return std::make_unique<Terminal>(prompt);
}

}  // namespace compassdemo
