// What the demo prints: the header, legends, activations and the bubble;
// the scripted tour, the chosen activations and the interactive commands.
// Every sentence comes from the demo's catalog (Messages.h), every foreign
// text passes the printing rule (Printable.h).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tools/compass-demo/Session.h"

namespace compassdemo {

class LineSource;

/// What the header says about the run.
struct RunInfo {
  std::string resultsName;  ///< the file name, without its folder
  std::string title;
  std::string extensionClass;
  std::vector<CustomAttributeEntry> customAttributes;
  std::optional<std::int64_t> clockSeconds;  ///< none: the system clock
  bool clockFromOption = false;              ///< --now, else the file's
  std::string language;
};

/// One activation asked for on the command line: "2:Version" or "1:3".
struct Step {
  int mode = 1;
  std::string entry;  ///< a number or a label
  int position = 0;   ///< filled in by ResolveSteps
};

/// "2024-06-01 12:00:00 UTC".
std::string FormatTime(std::int64_t secondsSince1970);

/// The 1-based position of `entry` (a number, or a label in any case) in the
/// legend of the session's current mode. Throws CommandError naming the
/// entries there are.
int ResolveEntry(Session& session, const std::string& entry);

/// Finds each step's entry in its mode's legend, then goes back to mode 1.
/// Throws CommandError ("--activate 1:Colour: ...") for the first one that
/// is not there.
void ResolveSteps(Session& session, std::vector<Step>& steps);

class Console {
 public:
  /// `summary`: bubbles show group titles and counts, not the objects.
  Console(Session& session, std::ostream& out, bool summary = false)
      : _session(session), _out(out), _summary(summary) {}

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
  void Names(const XALListValXALBaseUnknown_var& objects);

  Session& _session;
  std::ostream& _out;
  bool _summary;
};

/// The scripted tour: every mode, every entry activated, then activated
/// again to reset the bubble.
void RunTour(Session& session, const RunInfo& info, std::ostream& out, bool summary = false);

/// Only the activations asked for, in order (steps resolved).
void RunSteps(Session& session, const RunInfo& info, const std::vector<Step>& steps,
              std::ostream& out, bool summary = false);

/// The tour, or the steps when there are any, as one JSON document: the
/// run's header, the first bubble and each activation with the legend and
/// the bubble after it (the "run" shape of data/demo-json.schema.json).
nlohmann::json RunJson(Session& session, const RunInfo& info, const std::vector<Step>& steps);

/// The interactive commands, one per line of `lines`; refused commands are
/// reported on `err` as "<stdin>:LINE: problem". Commands are echoed when
/// `lines` is no terminal, so that the output reads as a transcript. Gives
/// the exit status: 0, or 1 when a command was refused or the input could
/// not be read.
int RunCommands(Session& session, const RunInfo& info, LineSource& lines, std::ostream& out,
                std::ostream& err);

/// Splits a command line into words; a word may be written in double quotes
/// to hold spaces. Throws CommandError for an unterminated quote.
std::vector<std::string> SplitWords(const std::string& line);

}  // namespace compassdemo
