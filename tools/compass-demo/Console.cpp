/*
 * Turns a session's legends, activations and bubble into catalog sentences on a stream, and drives
 * the session from a full tour, a list of steps or commands read line by line. The session holds
 * the current mode, and printing a legend, looking up an entry or activating one works on that
 * mode, so each driver sets the mode before it acts. Steps must have gone through ResolveSteps
 * first, because the runs use their positions and not their entry texts. The tour logic is a
 * template, so the printed tour and the JSON run share the same sequence and differ just in what
 * they do at each activation.
 */
#include "tools/compass-demo/Console.h"

#include <algorithm>
#include <ctime>
#include <ostream>

#include "host/XALUnicodeString.h"
#include "tools/compass-demo/JsonView.h"
#include "tools/compass-demo/LineSource.h"
#include "tools/compass-demo/Messages.h"
#include "tools/compass-demo/Printable.h"

namespace compassdemo {

namespace {

// A kind that the table of custom kinds does not list is shown as its decimal number, so the
// header can name it in either case.
std::string KindName(int kind) {
  for (const CustomKind& k : CustomKinds()) {
    if (k.value == kind) return k.name;
  }
  return std::to_string(kind);
}

/// A label, title or name as printed: quoted by the printing rule, and a
/// word for an empty one.
std::string Shown(const std::string& text, const char* emptyKey) {
  return text.empty() ? Text(emptyKey) : Printable(text);
}

// ResolveEntry passes both the wanted text and each label through this, so the two sides of its
// comparison are folded by the same host string rules.
std::string Upper(const std::string& text) {
  XALUnicodeString u(text.c_str());
  u.ToUpper();
  return u.ConvertToChar().Std();
}

// Cuts spaces and tabs and nothing else, the same two characters that SplitWords takes as
// separators.
std::string Trim(const std::string& text) {
  std::size_t first = text.find_first_not_of(" \t");
  // A blank line has no first character to keep, and substr would throw if it were given npos as
  // its start.
  if (first == std::string::npos) return "";
  std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

/// An entry's number: an optional '-' and up to nine digits, so that "-1"
/// is a number outside the legend rather than a label.
bool IsNumber(const std::string& text) {
  // The index of the first digit: 1 for "-12", 0 for "12".
  const std::size_t digits = !text.empty() && text[0] == '-' ? 1 : 0;
  // The first test refuses "" and "-", which all_of would accept because it holds for an empty
  // range. Nine digits reach at most 999999999, which fits an int, so the stoi in ResolveEntry
  // cannot overflow; a text of ten digits is looked up as a label instead.
  return text.size() > digits && text.size() - digits <= 9 &&
         std::all_of(text.begin() + static_cast<std::ptrdiff_t>(digits), text.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// Changes A to Z alone, so the bytes of a UTF-8 character pass through untouched. That is enough
// for command words, which are plain ASCII; labels are compared with Upper.
std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The origin of the time matters only when there is a fixed time, so clockFromOption is not looked
// at for the system clock.
std::string ClockText(const RunInfo& info) {
  if (!info.clockSeconds) return Text("Clock.System");
  return Text(info.clockFromOption ? "Clock.Option" : "Clock.File",
              {FormatTime(*info.clockSeconds)});
}

/// What an activation did, as the sentence after "Activate N "label"".
std::string Outcome(const Activation& a) {
  // A changed state and a redrawn bubble are independent, which gives the cases below. An entry
  // that was inactive, is now active and redrew the bubble gives "Activate.Regrouped"; one that
  // stays active with no redraw falls through to "Activate.Nothing".
  if (a.wasActive != a.isActive) {
    if (a.redrawn) return Text(a.isActive ? "Activate.Regrouped" : "Activate.Ungrouped");
    return Text(a.isActive ? "Activate.NowActiveNotRedrawn" : "Activate.NowInactiveNotRedrawn");
  }
  if (a.redrawn) return Text(a.isActive ? "Activate.RedrawnStaysActive"
                                        : "Activate.RedrawnStaysInactive");
  return Text("Activate.Nothing");
}

}  // namespace

// Works in UTC, so the text is the same whatever time zone the machine is set to; 0 gives
// "1970-01-01 00:00:00 UTC".
std::string FormatTime(std::int64_t secondsSince1970) {
  std::time_t t = static_cast<std::time_t>(secondsSince1970);
  std::tm parts{};
  // gmtime_r gives null when the year does not fit the tm fields; the plain count of seconds is
  // then shown instead of a date.
  if (!gmtime_r(&t, &parts)) return std::to_string(secondsSince1970) + " s";
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
  return text;
}

// Scans once from left to right, with i at the next unread character. A quote has a meaning only
// where a word starts: a"b is one word that keeps its quote, while "a"b gives two words, a and b,
// because a closing quote ends the word even without a space.
std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    std::string word;
    if (line[i] == '"') {
      std::size_t close = line.find('"', i + 1);
      if (close == std::string::npos) throw CommandError(Text("Error.Quote"));
      // The length leaves out both quotes: for "ab" at index 0 the closing quote is at 3, so 3 - 0
      // - 1 = 2 characters are taken. A pair of quotes with nothing between them gives an empty
      // word, which is kept.
      word = line.substr(i + 1, close - i - 1);
      i = close + 1;
    } else {
      std::size_t end = line.find_first_of(" \t", i);
      if (end == std::string::npos) end = line.size();
      word = line.substr(i, end - i);
      i = end;
    }
    words.push_back(std::move(word));
  }
  return words;
}

// Tries the entry as a number first, so a label that consists of digits can be reached by its
// position but not by its text. The answer holds for the session's current mode; set the mode
// before the call.
int ResolveEntry(Session& session, const std::string& entry) {
  if (IsNumber(entry)) {
    const int position = std::stoi(entry);
    const int size = static_cast<int>(session.Legend().size());
    if (position < 1 || position > size) throw NoEntryError(position, session.Mode(), size);
    return position;
  }
  std::vector<LegendLine> legend = session.Legend();
  const std::string wanted = Upper(entry);
  // Every match is collected instead of stopping at the first, so that a label that occurs twice
  // can be refused. The same pass gathers all labels for the error sentence.
  std::vector<int> matches;
  std::string labels;
  for (std::size_t i = 0; i < legend.size(); ++i) {
    if (Upper(legend[i].label) == wanted) matches.push_back(static_cast<int>(i) + 1);
    labels += (i ? ", " : "") + Shown(legend[i].label, "Legend.NoLabel");
  }
  const std::string mode = std::to_string(session.Mode());
  if (matches.empty()) {
    throw CommandError(legend.empty() ? Text("Error.NoLabelInEmpty", {entry, mode})
                                      : Text("Error.NoLabel", {entry, mode, labels}));
  }
  // Labels that differ just in case, such as "Red" and "RED", both match; choosing one silently
  // could activate the wrong entry, so the user has to give a number.
  if (matches.size() > 1) throw CommandError(Text("Error.SeveralLabels", {entry}));
  return matches.front();
}

// Resolves the whole list before any step is activated, so a wrong entry late in the list is
// reported before the earlier ones have had an effect. Each step sets its mode because
// ResolveEntry reads the current legend.
void ResolveSteps(Session& session, std::vector<Step>& steps) {
  for (Step& step : steps) {
    session.SetMode(step.mode);
    try {
      step.position = ResolveEntry(session, step.entry);
    } catch (const CommandError& e) {
      // The failing path restores mode 1 as well, so the caller finds the session in the same mode
      // whether or not the steps were resolved.
      session.SetMode(1);
      throw CommandError("--activate " + Printable(std::to_string(step.mode) + ":" + step.entry) +
                         ": " + e.what());
    }
  }
  session.SetMode(1);
}

void Console::Header(const RunInfo& info) {
  _out << Text("Header.Title") << "\n";
  const std::string objects = Objects(_session.ObjectCount());
  _out << (info.title.empty() ? Text("Header.Results", {info.resultsName, objects})
                              : Text("Header.ResultsTitled", {info.resultsName, objects, info.title}))
       << "\n";
  // The line about custom attributes, with the extension class, appears only when there are some;
  // the entries are joined with "; ".
  if (!info.customAttributes.empty()) {
    std::string list;
    for (std::size_t i = 0; i < info.customAttributes.size(); ++i) {
      const CustomAttributeEntry& custom = info.customAttributes[i];
      list += (i ? "; " : "") + Text("Header.CustomEntry",
                                     {Shown(custom.label, "Legend.NoLabel"), custom.key,
                                      KindName(custom.kind), std::to_string(custom.quadrant)});
    }
    _out << Text("Header.Custom", {list, info.extensionClass}) << "\n";
  }
  _out << Text("Header.Clock", {ClockText(info)}) << "\n";
  _out << Text("Header.Catalogs", {info.language}) << "\n";
  ShowSelection();
}

// The printed names are the session's selection, while the count comes from what the model hands
// over, so a difference between the two becomes visible. When the model gives no selection, the
// sentence carries the names alone.
void Console::ShowSelection() {
  std::vector<std::string> names = _session.SelectedNames();
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) list += (i ? ", " : "") + Printable(names[i]);
  if (names.empty()) list = Text("Selection.None");
  ModelSelection model = _session.SelectionOfModel();
  _out << (model.given ? Text("Selection.Given", {list, Objects(static_cast<long long>(
                                                            model.names.size()))})
                       : Text("Selection.Refused", {list}))
       << "\n";
}

// The mode has to be set before ShowLegend, which prints whatever mode the session is in. The
// range is not checked here; RunCommands does that before it calls.
void Console::ChangeMode(int mode) {
  _session.SetMode(mode);
  _out << Text("Mode.Heading", {std::to_string(mode), QuadrantName(mode)}) << "\n";
  ShowLegend();
}

// The printed numbers start at 1 and are the positions that ResolveEntry accepts and
// ActivateAndShow takes.
void Console::ShowLegend() {
  std::vector<LegendLine> legend = _session.Legend();
  _out << Text("Legend.Heading", {std::to_string(_session.Mode())}) << "\n";
  if (legend.empty()) _out << "  " << Text("Legend.NoEntries") << "\n";
  for (std::size_t i = 0; i < legend.size(); ++i) {
    _out << "  " << i + 1 << ". [" << (legend[i].active ? 'x' : ' ') << "] "
         << Shown(legend[i].label, "Legend.NoLabel") << "\n";
  }
}

// The whole legend on one line, without positions, to show after an activation which entries are
// now marked.
void Console::CompactLegend() {
  std::vector<LegendLine> legend = _session.Legend();
  _out << Text("Legend.Compact");
  for (const LegendLine& line : legend) {
    _out << "  [" << (line.active ? 'x' : ' ') << "] " << Shown(line.label, "Legend.NoLabel");
  }
  _out << "\n";
}

// The session acts before anything is printed, so an activation that throws leaves no half-written
// line on the output.
Activation Console::ActivateAndShow(int position) {
  Activation a = _session.Activate(position);
  // "again" for an active entry that acted (an inert entry is always active).
  const bool acted = a.wasActive != a.isActive || a.redrawn;
  // An entry that was active and is switched off is reported as "again"; one that was active and
  // neither changed nor redrew the bubble gets the plain line with the "nothing" outcome.
  _out << Text(a.wasActive && acted ? "Activate.Again" : "Activate.Line",
               {std::to_string(position), Shown(a.label, "Legend.NoLabel"), Outcome(a)})
       << "\n";
  // The bubble is printed only when it was redrawn, but the legend follows in any case, since an
  // entry's mark can change without a redraw.
  if (a.redrawn) ShowBubble();
  CompactLegend();
  return a;
}

// The one place where a bubble's objects are listed, so the test here is enough to keep them out
// of a summary. The host list counts from 1.
void Console::Names(const XALListValXALBaseUnknown_var& objects) {
  if (_summary) return;
  for (int i = 1; i <= objects.Size(); ++i) {
    _out << "  " << Shown(_session.Describe(objects[i]).name, "Bubble.Unnamed") << "\n";
  }
}

// A grouped bubble prints each group with its title and count and then returns. An ungrouped one
// prints the objects shown directly, then its overflow groups as position ranges, and last the
// number left over.
void Console::ShowBubble() {
  BubbleState bubble = _session.BubbleNow();
  _out << Text("Bubble.Caption", {Shown(bubble.caption, "Bubble.NoCaption")}) << "\n";
  auto more = [&](int count) {
    if (count > 0 && !_summary) _out << "  " << Text("Bubble.More", {std::to_string(count)}) << "\n";
  };
  if (bubble.grouped) {
    // The summary says how many values of the grouping's attribute each
    // group holds.
    const std::string attribute = _summary ? _session.GroupedAttribute() : std::string();
    for (const GroupState& group : bubble.groups) {
      if (!attribute.empty()) {
        _out << Text("Bubble.GroupValues",
                     {Shown(group.title, "Bubble.Untitled"), Objects(group.count),
                      Values(_session.DistinctValues(group, attribute))})
             << "\n";
      } else {
        _out << Text("Bubble.Group", {Shown(group.title, "Bubble.Untitled"), Objects(group.count)})
             << "\n";
      }
      Names(group.shown);
      // A group may show fewer objects than it holds: with a count of 30 and 10 shown, the line
      // says that 20 more exist.
      more(group.count - group.shown.Size());
    }
    return;
  }
  const std::string total = std::to_string(bubble.total);
  const int shown = bubble.shown.Size();
  _out << (shown == 0 ? Text("Bubble.NoneShown", {total})
                      : Text("Bubble.First", {std::to_string(shown), total}))
       << "\n";
  Names(bubble.shown);
  // The last position covered so far. With 10 shown directly and overflow groups 11 to 20 and 21
  // to 30 of 35, it ends at 30 and the closing line reports 5 more; without overflow groups it
  // stays at the number shown.
  int last = shown;
  for (const GroupState& group : bubble.groups) {
    _out << Text("Bubble.Overflow",
                 {std::to_string(group.first), std::to_string(group.last), total})
         << "\n";
    Names(group.shown);
    last = group.last;
  }
  more(bubble.total - last);
}

namespace {

/// Calls `activate(mode, position)` for each activation of the tour: every
/// entry of every mode, and once more for an entry that became active, to
/// reset the bubble. `enter(mode)` starts each mode.
template <typename Enter, typename Act>
int Tour(Session& session, Enter enter, Act activate) {
  int activations = 0;
  for (int mode = 1; mode <= 4; ++mode) {
    enter(mode);
    // Read after enter(mode), because Legend() answers for the current mode. The count is taken
    // once, so the loop bound stays fixed while the activations run.
    const int entries = static_cast<int>(session.Legend().size());
    for (int position = 1; position <= entries; ++position) {
      Activation first = activate(mode, position);
      ++activations;
      // An entry that was already active, or did not become active, is not repeated. Three entries
      // of which two become active make 3 + 2 = 5 activations.
      if (!first.wasActive && first.isActive) {
        activate(mode, position);
        ++activations;
      }
    }
  }
  return activations;
}

}  // namespace

void RunTour(Session& session, const RunInfo& info, std::ostream& out, bool summary) {
  Console console(session, out, summary);
  console.Header(info);
  const int activations = Tour(
      session,
      [&](int mode) {
        out << "\n";
        console.ChangeMode(mode);
      },
      [&](int, int position) {
        out << "\n";
        // The mode argument can be ignored here because the other callback has already put the
        // session in that mode.
        return console.ActivateAndShow(position);
      });
  out << "\n" << Text("Tour.Done", {std::to_string(activations)}) << "\n";
}

void RunSteps(Session& session, const RunInfo& info, const std::vector<Step>& steps,
              std::ostream& out, bool summary) {
  Console console(session, out, summary);
  console.Header(info);
  // No step has mode 0, so the first one prints its heading. After that a heading appears at each
  // change: steps in modes 1, 1, 2, 1 print three.
  int mode = 0;
  for (const Step& step : steps) {
    if (step.mode != mode) {
      out << "\n";
      console.ChangeMode(step.mode);
      mode = step.mode;
    }
    out << "\n";
    console.ActivateAndShow(step.position);
  }
  out << "\n" << Text("Steps.Done", {std::to_string(steps.size())}) << "\n";
}

// Gathers the run's header and the opening bubble first and performs the activations afterwards;
// the order matters because the activations change the session. An empty list of steps means the
// tour.
nlohmann::json RunJson(Session& session, const RunInfo& info, const std::vector<Step>& steps) {
  using nlohmann::json;
  json results = {{"file", info.resultsName}, {"objects", session.ObjectCount()}};
  if (!info.title.empty()) results["title"] = info.title;
  json clock = {{"source", !info.clockSeconds       ? "system"
                           : info.clockFromOption ? "option"
                                                  : "file"}};
  // The key is left out for the system clock, so a reader has to look at "source" before expecting
  // "seconds".
  if (info.clockSeconds) clock["seconds"] = *info.clockSeconds;
  json run = {{"results", std::move(results)},
              {"language", info.language},
              {"clock", std::move(clock)},
              {"selection", session.SelectedNames()},
              {"bubble", BubbleJson(session)}};
  json activations = json::array();
  if (steps.empty()) {
    Tour(
        session, [&](int mode) { session.SetMode(mode); },
        [&](int mode, int position) {
          json done = ActivateJson(session, mode, position);
          const json& a = done["activation"];
          // Tour decides on a second activation from these two flags alone, so the other fields
          // stay at their defaults. They are read before the move below, since a refers into done.
          Activation result;
          result.wasActive = a["wasActive"].get<bool>();
          result.isActive = a["active"].get<bool>();
          activations.push_back(std::move(done));
          return result;
        });
  } else {
    for (const Step& step : steps) activations.push_back(ActivateJson(session, step.mode, step.position));
  }
  run["activations"] = std::move(activations);
  return run;
}

// Reads until the input ends, fails or a quit command arrives. A refused command is reported and
// the loop goes on, but the status stays 1 from then on, whatever succeeds later.
int RunCommands(Session& session, const RunInfo& info, LineSource& lines, std::ostream& out,
                std::ostream& err) {
  Console console(session, out);
  console.Header(info);
  out << Text("Commands.Start", {std::to_string(session.Mode())}) << "\n";
  int status = 0;
  int lineNumber = 0;
  std::string line;
  const bool echo = !lines.Interactive();
  auto refuse = [&](const std::string& problem) {
    // The output is flushed before the error is written, so that the two appear in the right order
    // when both streams go to the same place.
    out << std::flush;
    err << "<stdin>:" << lineNumber << ": " << problem << std::endl;
    status = 1;
  };
  for (;;) {
    // Reading may block, so the answer to the previous command has to be out before it starts.
    out << std::flush;
    const LineSource::Result read = lines.Next(line);
    if (read == LineSource::Result::End) break;
    // Counts before the line is judged, so blank lines, comments and overlong lines are included
    // and the reported number matches the input.
    ++lineNumber;
    if (read == LineSource::Result::Failed) {
      // On a failed read, line carries the description of the problem instead of a command.
      refuse(line);
      break;
    }
    if (read == LineSource::Result::TooLong) {
      refuse(Text("Error.LongLine", {std::to_string(kMaxCommandLine)}));
      continue;
    }
    std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    if (echo) out << "\n> " << Printable(trimmed) << "\n";
    try {
      std::vector<std::string> words = SplitWords(trimmed);
      // The trimmed line is not empty, so there is at least one word to look at.
      std::string command = LowerAscii(words[0]);
      const std::size_t space = trimmed.find_first_of(" \t");
      // Keeps the text after the command as it was typed, so that activate can take a label with
      // spaces without quotes. For a command alone the start is the line's size, which gives an
      // empty text; npos would make substr throw.
      std::string rest = Trim(trimmed.substr(space == std::string::npos ? trimmed.size() : space));
      auto nothingAfter = [&] {
        if (words.size() > 1) throw CommandError(Text("Error.NothingAfter", {command}));
      };
      if (command == "quit" || command == "exit") {
        nothingAfter();
        break;
      } else if (command == "help") {
        out << Text("Commands.Help");
      } else if (command == "mode") {
        static const char* const kNames[] = {"north", "south", "3", "west"};
        // With no argument, or more than one, this stays empty, matches no mode and ends in the
        // error below. Mode 3 answers to its number alone.
        std::string which = words.size() == 2 ? LowerAscii(words[1]) : "";
        int mode = 0;
        for (int m = 1; m <= 4; ++m) {
          if (which == std::to_string(m) || which == kNames[m - 1]) mode = m;
        }
        if (mode == 0) throw CommandError(Text("Error.ModeCommand"));
        console.ChangeMode(mode);
      } else if (command == "legend") {
        nothingAfter();
        console.ShowLegend();
      } else if (command == "activate") {
        // A label may also be written in quotes, which are not part of it. The size test ensures
        // that the front and back quotes are two different characters.
        if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') {
          rest = rest.substr(1, rest.size() - 2);
        }
        if (rest.empty()) throw CommandError(Text("Error.ActivateWhat"));
        console.ActivateAndShow(ResolveEntry(session, rest));
      } else if (command == "bubble") {
        nothingAfter();
        console.ShowBubble();
      } else if (command == "select") {
        // Each word is one name, so a name with spaces needs quotes here; select alone passes an
        // empty list.
        session.Select(std::vector<std::string>(words.begin() + 1, words.end()));
        console.ShowSelection();
      } else {
        throw CommandError(Text("Error.UnknownCommand", {words[0]}));
      }
    } catch (const CommandError& e) {
      refuse(e.what());
    }
  }
  if (lines.Interactive()) out << "\n";
  return status;
}

}  // namespace compassdemo
