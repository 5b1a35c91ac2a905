// Where the interactive commands come from: a terminal, with line editing
// and history, or plain lines from a file or a pipe.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <streambuf>
#include <string>

namespace compassdemo {

/// The longest command line; a longer one is refused as one command.
inline constexpr std::size_t kMaxCommandLine = 4096;
/// Past this, an over-long line is not skipped to its end: the input stops
/// with an error (standard input that has no line ends, such as /dev/zero).
inline constexpr std::size_t kMaxSkippedLine = 1 << 20;

class LineSource {
 public:
  enum class Result { Line, TooLong, End, Failed };
  virtual ~LineSource() = default;
  /// The next line without its line end (and without a '\r' before it).
  /// TooLong: the line was longer than kMaxCommandLine and was skipped.
  /// Failed: the input could not be read (or held a line past
  /// kMaxSkippedLine); `line` then says why.
  virtual Result Next(std::string& line) = 0;
  /// True for a terminal: a prompt is shown and commands are not echoed.
  virtual bool Interactive() const = 0;
};

/// A file descriptor (standard input) as a stream buffer that tells a read
/// error from the end of the input: on an error the stream it backs goes
/// bad, and Error() gives the system's error number.
class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd) : _fd(fd) {}
  int Error() const { return _error; }

 protected:
  int_type underflow() override;

 private:
  int _fd;
  int _error = 0;
  char _buffer[4096];
};

/// Plain lines from `in`. When `in` reads through a DescriptorBuffer, a
/// read error is Failed with the system's reason.
std::unique_ptr<LineSource> PlainLines(std::istream& in);

/// Lines typed on the terminal of standard input, edited with libedit and
/// kept in its history, with `prompt` before each.
std::unique_ptr<LineSource> TerminalLines(const std::string& prompt);

}  // namespace compassdemo
