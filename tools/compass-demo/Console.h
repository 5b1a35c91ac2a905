// What the demo prints: the header, legends, activations and the bubble;
// the scripted tour and the interactive commands.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "tools/compass-demo/Session.h"

namespace compassdemo {

/// What the header says about the run.
struct RunInfo {
  std::string resultsName;  ///< the file name, without its folder
  std::string title;
  std::string extensionClass;
  std::vector<CustomAttributeEntry> customAttributes;
  std::string clock;  ///< "2024-06-01 12:00:00 UTC (the file's)"
  std::string language;
};

/// "2024-06-01 12:00:00 UTC".
std::string FormatTime(std::int64_t secondsSince1970);

class Console {
 public:
  Console(Session& session, std::ostream& out) : _session(session), _out(out) {}

  void Header(const RunInfo& info);
  /// Sets the mode and shows its legend.
  void ChangeMode(int mode);
  void ShowLegend();
  /// Activates entry `position` and shows what it did; gives the activation.
  /// Throws CommandError for a position outside the legend.
  Activation ActivateAndShow(int position);
  void ShowBubble();
  void ShowSelection();

 private:
  void CompactLegend();

  Session& _session;
  std::ostream& _out;
};

/// The scripted tour: every mode, every entry activated, then activated
/// again to reset the bubble.
void RunTour(Session& session, const RunInfo& info, std::ostream& out);

/// The interactive commands, one per line of `in`; refused commands are
/// reported on `err` as "<stdin>:LINE: problem". `prompt` shows "> " before
/// each line (for a terminal). Gives the exit status: 0, or 1 when a command
/// was refused.
int RunCommands(Session& session, const RunInfo& info, std::istream& in, std::ostream& out,
                std::ostream& err, bool prompt);

/// Splits a command line into words; a word may be written in double quotes
/// to hold spaces. Throws CommandError for an unterminated quote.
std::vector<std::string> SplitWords(const std::string& line);

}  // namespace compassdemo
