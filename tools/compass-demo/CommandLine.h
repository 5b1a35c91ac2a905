// The demo host's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace compassdemo {

/// A command line that cannot be used: the message is the line to show.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The largest results file read, by default: a few million objects.
inline constexpr std::uint64_t kDefaultMaxResultsMiB = 1024;
/// The port of --serve when --port is not given.
inline constexpr int kDefaultPort = 8080;
/// The largest shown-object limit a user may ask for.
inline constexpr int kMaxShownLimit = 1000000;

struct Options {
  enum class Action { Tour, Interactive, Serve, Help, Version };
  Action action = Action::Tour;
  std::string resultsPath;  ///< the bundled sample when not given
  bool resultsGiven = false;
  std::optional<std::string> catalogFolder;  ///< else the host's setting
  std::optional<std::string> language;       ///< else the host's setting
  std::optional<std::int64_t> now;           ///< else the file's, else the system clock
  std::optional<int> limit;                  ///< shown-object limit; else the bubble's
  std::string pluginPath;                    ///< the built plug-in when not given
  /// --activate MODE:ENTRY, in order: the mode and the entry's number or label.
  std::vector<std::pair<int, std::string>> activations;
  bool summary = false;  ///< group titles and counts only
  bool json = false;     ///< --format json
  std::uint64_t maxResultsBytes = kDefaultMaxResultsMiB << 20;
  std::string bind = "127.0.0.1";            ///< --serve: the address to listen on
  int port = kDefaultPort;                   ///< --serve: 0 takes a free port
};

/// Where the defaults come from: the source tree and the built plug-in.
struct Defaults {
  std::string resultsPath;
  std::string pluginPath;
};

/// The defaults this program was built with.
Defaults BuiltInDefaults();

/// Reads the arguments (without the program name); throws UsageError.
/// Options take their value as the next argument or after '='.
Options ParseCommandLine(const std::vector<std::string>& args, const Defaults& defaults);

/// The text of --help.
std::string HelpText(const Defaults& defaults);
/// The text of --version.
std::string VersionText();

/// A language name the catalogs can have: letters, digits, '_' and '-'.
bool IsLanguageName(const std::string& language);

}  // namespace compassdemo
