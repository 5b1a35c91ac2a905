#include "tools/compass-demo/Console.h"

#include <algorithm>
#include <ctime>
#include <istream>
#include <ostream>

#include "host/XALUnicodeString.h"

namespace compassdemo {

namespace {

const char* QuadrantName(int mode) {
  switch (mode) {
    case 1: return "North";
    case 2: return "South";
    case 3: return "no built-in attributes";
    case 4: return "West";
    default: return "none";
  }
}

std::string KindName(int kind) {
  for (const CustomKind& k : CustomKinds()) {
    if (k.value == kind) return k.name;
  }
  return std::to_string(kind);
}

std::string Shown(const std::string& label) { return label.empty() ? "(no label)" : label; }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Upper(const std::string& text) {
  XALUnicodeString u(text.c_str());
  u.ToUpper();
  return u.ConvertToChar().Std();
}

std::string Trim(const std::string& text) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool AllDigits(const std::string& text) {
  return !text.empty() && text.size() <= 9 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

const char* const kCommandHelp =
    "Commands:\n"
    "  mode N            choose the quadrant: 1 North, 2 South, 3, 4 West\n"
    "  legend            list the quadrant's legend ([x] marks the active entry)\n"
    "  activate N|LABEL  activate a legend entry by number or label; activating\n"
    "                    the active entry again resets the bubble\n"
    "  bubble            show the bubble\n"
    "  select NAME...    set the selection (no name empties it)\n"
    "  help              list the commands\n"
    "  quit              leave\n";

}  // namespace

std::string FormatTime(std::int64_t secondsSince1970) {
  std::time_t t = static_cast<std::time_t>(secondsSince1970);
  std::tm parts{};
  if (!gmtime_r(&t, &parts)) return std::to_string(secondsSince1970) + " s";
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
  return text;
}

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
      if (close == std::string::npos) throw CommandError("a quote is not closed");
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

void Console::Header(const RunInfo& info) {
  _out << "compass-demo: the LUMOrvexCompass plug-in loaded in a demo host\n";
  _out << "Results:   " << info.resultsName << ", " << _session.ObjectCount() << " objects";
  if (!info.title.empty()) _out << " (" << Quoted(info.title) << ")";
  _out << "\n";
  if (!info.customAttributes.empty()) {
    _out << "Custom:    ";
    for (std::size_t i = 0; i < info.customAttributes.size(); ++i) {
      const CustomAttributeEntry& custom = info.customAttributes[i];
      _out << (i ? "; " : "") << Shown(custom.label) << " (" << custom.key << ", "
           << KindName(custom.kind) << ", mode " << custom.quadrant << ")";
    }
    _out << " from " << info.extensionClass << "\n";
  }
  _out << "Clock:     " << info.clock << "\n";
  _out << "Catalogs:  " << info.language << "\n";
  ShowSelection();
}

void Console::ShowSelection() {
  std::vector<std::string> names = _session.SelectedNames();
  _out << "Selection: ";
  if (names.empty()) {
    _out << "none";
  } else {
    for (std::size_t i = 0; i < names.size(); ++i) _out << (i ? ", " : "") << names[i];
  }
  ModelSelection model = _session.SelectionOfModel();
  if (model.given) {
    _out << " (the compass model gives " << model.names.size()
         << (model.names.size() == 1 ? " object" : " objects") << ")\n";
  } else {
    _out << " (the compass model refuses a selection this large)\n";
  }
}

void Console::ChangeMode(int mode) {
  _session.SetMode(mode);
  _out << "== Mode " << mode << ": " << QuadrantName(mode) << " ==\n";
  ShowLegend();
}

void Console::ShowLegend() {
  std::vector<LegendLine> legend = _session.Legend();
  _out << "Legend of mode " << _session.Mode() << ":\n";
  if (legend.empty()) _out << "  (no entries)\n";
  for (std::size_t i = 0; i < legend.size(); ++i) {
    _out << "  " << i + 1 << ". [" << (legend[i].active ? 'x' : ' ') << "] "
         << Shown(legend[i].label) << "\n";
  }
}

void Console::CompactLegend() {
  std::vector<LegendLine> legend = _session.Legend();
  _out << "Legend:";
  for (const LegendLine& line : legend) {
    _out << "  [" << (line.active ? 'x' : ' ') << "] " << Shown(line.label);
  }
  _out << "\n";
}

Activation Console::ActivateAndShow(int position) {
  Activation a = _session.Activate(position);
  // "again" for an active entry that acted (an inert entry is always active).
  const bool acted = a.wasActive != a.isActive || a.redrawn;
  _out << "Activate " << position << " " << Quoted(Shown(a.label))
       << (a.wasActive && acted ? " again" : "") << ": ";
  if (a.wasActive != a.isActive) {
    if (a.redrawn) {
      _out << (a.isActive ? "the bubble is regrouped by it" : "the bubble is ungrouped again");
    } else {
      _out << "the entry is now " << (a.isActive ? "active" : "inactive")
           << ", but the bubble was not redrawn";
    }
  } else if (a.redrawn) {
    _out << "the bubble was redrawn; the entry stays " << (a.isActive ? "active" : "inactive");
  } else {
    _out << "nothing changes";
  }
  _out << ".\n";
  if (a.redrawn) ShowBubble();
  CompactLegend();
  return a;
}

void Console::ShowBubble() {
  BubbleState bubble = _session.BubbleNow();
  _out << "Bubble: " << (bubble.caption.empty() ? "(no caption)" : bubble.caption) << "\n";
  auto names = [&](const XALListValXALBaseUnknown_var& objects) {
    for (int i = 1; i <= objects.Size(); ++i) {
      std::string name = _session.Describe(objects[i]).name;
      _out << "  " << (name.empty() ? "(unnamed)" : name) << "\n";
    }
  };
  if (bubble.grouped) {
    for (const GroupState& group : bubble.groups) {
      _out << "[" << (group.title.empty() ? "(untitled)" : group.title) << "] ("
           << group.count << (group.count == 1 ? " object" : " objects") << ")\n";
      names(group.shown);
      if (group.count > group.shown.Size()) {
        _out << "  ... (" << group.count - group.shown.Size() << " more)\n";
      }
    }
    return;
  }
  _out << "Results: " << bubble.shown.Size() << " of " << bubble.total << " shown\n";
  names(bubble.shown);
  for (const GroupState& group : bubble.groups) {
    _out << "Overflow: " << group.count << " objects, " << group.shown.Size() << " shown\n";
    names(group.shown);
  }
}

void RunTour(Session& session, const RunInfo& info, std::ostream& out) {
  Console console(session, out);
  console.Header(info);
  int activations = 0;
  for (int mode = 1; mode <= 4; ++mode) {
    out << "\n";
    console.ChangeMode(mode);
    const int entries = static_cast<int>(session.Legend().size());
    for (int position = 1; position <= entries; ++position) {
      out << "\n";
      Activation first = console.ActivateAndShow(position);
      ++activations;
      if (!first.wasActive && first.isActive) {
        out << "\n";
        console.ActivateAndShow(position);
        ++activations;
      }
    }
  }
  out << "\nTour done: " << activations << " activations in 4 modes.\n";
}

int RunCommands(Session& session, const RunInfo& info, std::istream& in, std::ostream& out,
                std::ostream& err, bool prompt) {
  Console console(session, out);
  console.Header(info);
  out << "Mode " << session.Mode() << ". Type help for the commands.\n";
  int status = 0;
  int lineNumber = 0;
  std::string line;
  for (;;) {
    if (prompt) out << "> " << std::flush;
    if (!std::getline(in, line)) break;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    // Read from a file or a pipe, the commands are echoed so that the
    // output reads as a transcript.
    if (!prompt) out << "\n> " << trimmed << "\n";
    try {
      std::vector<std::string> words = SplitWords(trimmed);
      std::string command = LowerAscii(words[0]);
      std::string rest = Trim(trimmed.substr(trimmed.find_first_of(" \t") == std::string::npos
                                                 ? trimmed.size()
                                                 : trimmed.find_first_of(" \t")));
      if (command == "quit" || command == "exit") {
        if (words.size() > 1) throw CommandError(command + " takes nothing after it");
        break;
      } else if (command == "help") {
        out << kCommandHelp;
      } else if (command == "mode") {
        static const char* const kNames[] = {"north", "south", "3", "west"};
        std::string which = words.size() == 2 ? LowerAscii(words[1]) : "";
        int mode = 0;
        for (int m = 1; m <= 4; ++m) {
          if (which == std::to_string(m) || which == kNames[m - 1]) mode = m;
        }
        if (mode == 0) throw CommandError("mode takes 1 (North), 2 (South), 3 or 4 (West)");
        console.ChangeMode(mode);
      } else if (command == "legend") {
        if (words.size() > 1) throw CommandError("legend takes nothing after it");
        console.ShowLegend();
      } else if (command == "activate") {
        if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') {
          rest = rest.substr(1, rest.size() - 2);
        }
        if (rest.empty()) throw CommandError("activate takes an entry's number or label");
        int position = 0;
        if (AllDigits(rest)) {
          position = std::stoi(rest);
        } else {
          std::vector<LegendLine> legend = session.Legend();
          std::string wanted = Upper(rest);
          std::vector<int> matches;
          for (std::size_t i = 0; i < legend.size(); ++i) {
            if (Upper(legend[i].label) == wanted) matches.push_back(static_cast<int>(i) + 1);
          }
          if (matches.empty()) {
            throw CommandError("the legend of mode " + std::to_string(session.Mode()) +
                               " has no entry " + Quoted(rest));
          }
          if (matches.size() > 1) {
            throw CommandError("several entries are labelled " + Quoted(rest) +
                               "; give its number");
          }
          position = matches.front();
        }
        console.ActivateAndShow(position);
      } else if (command == "bubble") {
        if (words.size() > 1) throw CommandError("bubble takes nothing after it");
        console.ShowBubble();
      } else if (command == "select") {
        session.Select(std::vector<std::string>(words.begin() + 1, words.end()));
        console.ShowSelection();
      } else {
        throw CommandError("unknown command " + Quoted(words[0]) + " (try help)");
      }
    } catch (const CommandError& e) {
      out << std::flush;
      err << "<stdin>:" << lineNumber << ": " << e.what() << std::endl;
      status = 1;
    }
  }
  if (prompt) out << "\n";
  return status;
}

}  // namespace compassdemo
