// The interactive commands typed on a terminal: the program runs on a
// pseudo-terminal, and the test types as a user does, waiting for each
// prompt. Line editing (a character rubbed out) and history (the up arrow
// brings back the previous line) come from libedit.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

const std::string kDemo = COMPASS_DEMO_PATH;

/// Both sides of the program on its pseudo-terminal.
class Terminal {
 public:
  Terminal() {
    _pid = forkpty(&_master, nullptr, nullptr, nullptr);
    if (_pid == 0) {
      setenv("TERM", "xterm", 1);
      setenv("HOME", "/nonexistent", 1);
      execl(kDemo.c_str(), kDemo.c_str(), "--interactive", "--limit", "2", nullptr);
      _exit(127);
    }
  }
  ~Terminal() {
    if (_master >= 0) close(_master);
    if (_pid > 0 && !_reaped) {
      kill(_pid, SIGKILL);
      waitpid(_pid, nullptr, 0);
    }
  }
  bool Started() const { return _pid > 0; }

  /// Reads until `text` appears after what was already read; false after
  /// ten seconds without it.
  bool WaitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (_seen.find(text, _from) == std::string::npos) {
      if (!ReadSome(deadline)) return false;
    }
    _from = _seen.find(text, _from) + text.size();
    return true;
  }
  void Type(const std::string& keys) { (void)!write(_master, keys.data(), keys.size()); }
  /// Reads to the end and gives the exit status.
  int Finish() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ReadSome(deadline)) {
    }
    int status = 0;
    waitpid(_pid, &status, 0);
    _reaped = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  const std::string& Seen() const { return _seen; }

 private:
  bool ReadSome(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{_master, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t got = read(_master, buffer, sizeof buffer);
    if (got <= 0) return false;  // the program ended (EIO) or the read failed
    _seen.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  int _master = -1;
  pid_t _pid = -1;
  bool _reaped = false;
  std::string _seen;
  std::size_t _from = 0;
};

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

TEST(TerminalTest, TypedLinesAreEditedAndKeptInHistory) {
  Terminal terminal;
  ASSERT_TRUE(terminal.Started());
  ASSERT_TRUE(terminal.WaitFor("Type help for the commands.")) << terminal.Seen();
  ASSERT_TRUE(terminal.WaitFor("> ")) << terminal.Seen();
  terminal.Type("legend\r");
  ASSERT_TRUE(terminal.WaitFor("3. [ ] Organization")) << terminal.Seen();
  ASSERT_TRUE(terminal.WaitFor("> "));
  // The up arrow brings "legend" back.
  terminal.Type("\x1B[A\r");
  ASSERT_TRUE(terminal.WaitFor("3. [ ] Organization")) << terminal.Seen();
  ASSERT_TRUE(terminal.WaitFor("> "));
  // A typing mistake rubbed out before the line is sent.
  terminal.Type("activate 22\x7F\r");
  ASSERT_TRUE(terminal.WaitFor("the bubble is regrouped by it.")) << terminal.Seen();
  ASSERT_TRUE(terminal.WaitFor("> "));
  terminal.Type("quit\r");
  EXPECT_EQ(terminal.Finish(), 0) << terminal.Seen();
  EXPECT_EQ(Count(terminal.Seen(), "Legend of mode 1:"), 2u) << terminal.Seen();
  EXPECT_NE(terminal.Seen().find("Activate 2 \"User\""), std::string::npos) << terminal.Seen();
  // No command came back as raw keys, and commands are not echoed again
  // as from a file.
  EXPECT_EQ(terminal.Seen().find("unknown command"), std::string::npos) << terminal.Seen();
  EXPECT_EQ(terminal.Seen().find("\n> legend\n"), std::string::npos);
}

}  // namespace
