/*
 * Takes the program from its argument list to an exit status. Options are parsed first, then the
 * results file is read, the host's catalogs and clock are set and checked, and a session is opened
 * for one kind of output: commands, JSON, chosen steps or the tour. Serving branches off before
 * that session is made. The catalog folder, language and clock are settings of the host, not of a
 * session, so they must be in place before the session opens and are put back at the end. Faults
 * in the input arrive as exceptions and become a message and status 1.
 */
#include "tools/compass-demo/Demo.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <ostream>

#include "host/XALMsgCatalog.h"
#include "reference/host/XALHostControl.h"
#include "tools/compass-demo/CommandLine.h"
#include "tools/compass-demo/Console.h"
#include "tools/compass-demo/JsonView.h"
#include "tools/compass-demo/LineSource.h"
#include "tools/compass-demo/Messages.h"
#include "tools/compass-demo/Printable.h"
#include "tools/compass-demo/ResultsFile.h"
#include "tools/compass-demo/ServeApi.h"
#include "tools/compass-demo/Session.h"

namespace compassdemo {

namespace {

namespace fs = std::filesystem;

/// The languages of `folder`, for a message.
std::string Languages(const fs::path& folder) {
  std::string list;
  for (const std::string& n : CatalogLanguages(folder.string())) {
    list += (list.empty() ? "" : ", ") + n;
  }
  // Also the answer for a folder that cannot be read, as CatalogLanguages gives an empty list for
  // it.
  return list.empty() ? "none" : list;
}

/// Puts the host's settings back as they were before the run.
struct HostSettingsRestore {
  // Being a destructor, this runs on each way out of RunDemo after the object is made, so a later
  // run in the same process does not inherit this one's clock or catalogs.
  ~HostSettingsRestore() {
    xalhost::UseSystemClock();
    xalhost::ResetCatalogSettings();
  }
};

}  // namespace

std::vector<std::string> CatalogLanguages(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code forms do not throw on file system errors: a folder that cannot be opened gives
  // no names, and an error while stepping ends the loop with the names found so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // Kept apart from `ec`, so an entry that cannot be examined is left out without ending the
    // loop.
    std::error_code fileError;
    if (fs::is_regular_file(it->path() / (std::string(kLegendCatalog) + ".msg"), fileError)) {
      names.push_back(it->path().filename().string());
    }
  }
  // The order in which a directory is listed is unspecified; sorting keeps the messages the same
  // from run to run.
  std::sort(names.begin(), names.end());
  return names;
}

// Looks at the host's current settings, so the folder and language must be set before the call.
// The checks go from the folder to the language to the single catalogs, so the message names the
// outermost thing that is wrong.
void CheckCatalogs() {
  const fs::path folder = xalhost::GetCatalogFolder();
  const std::string language = xalhost::GetLanguage();
  const std::string shown = folder.string();
  std::error_code ec;
  if (!fs::exists(folder, ec)) throw InputError(shown + ": catalog folder not found");
  if (!fs::is_directory(folder, ec)) throw InputError(shown + ": is not a catalog folder");
  // Checked before the name is joined to the folder as part of a path.
  if (!IsLanguageName(language)) {
    throw InputError("compass-demo: \"" + language + "\" is not a language name");
  }
  if (!fs::is_directory(folder / language, ec)) {
    throw InputError(shown + ": no catalogs in language \"" + language +
                     "\" (languages there: " + Languages(folder) + ")");
  }
  for (const char* catalog : {kLegendCatalog, kSearchCatalog, kDemoCatalog}) {
    // Loaded only to learn whether it can be; the object is dropped at the end of each pass.
    XALMsgCatalog loaded;
    if (!loaded.LoadMsgCatalog(catalog)) {
      throw InputError(shown + ": the catalog " + catalog + " is missing (language " +
                       language + ", and no English one either)");
    }
  }
}

int RunDemo(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
            std::ostream& err, bool terminal, bool errTerminal) {
  const Defaults defaults = BuiltInDefaults();
  Options options;
  try {
    options = ParseCommandLine(args, defaults);
  } catch (const UsageError& e) {
    err << e.what() << std::endl;
    return 2;
  }
  if (options.action == Options::Action::Help) {
    out << HelpText(defaults);
    return 0;
  }
  if (options.action == Options::Action::Version) {
    out << VersionText();
    return 0;
  }

  // Made before the try block, so it outlives the session inside and the settings are restored
  // only after that is gone. Help and version have returned by now without touching the host.
  HostSettingsRestore restore;
  try {
    ReadLimits limits;
    limits.maxBytes = options.maxResultsBytes;
    limits.progress = errTerminal ? &err : nullptr;
    ResultsData data = ReadResultsFile(options.resultsPath, options.resultsPath, limits);

    if (options.catalogFolder) xalhost::SetCatalogFolder(*options.catalogFolder);
    if (options.language) xalhost::SetLanguage(*options.language);
    CheckCatalogs();

    RunInfo info;
    info.resultsName = Printable(fs::path(options.resultsPath).filename().string());
    info.title = data.title;
    info.extensionClass = data.extensionClass;
    info.customAttributes = data.customAttributes;
    info.language = xalhost::GetLanguage();
    if (options.now || data.now) {
      // A time from the command line wins over the one in the file.
      info.clockSeconds = options.now ? *options.now : *data.now;
      info.clockFromOption = options.now.has_value();
      xalhost::SetClock(*info.clockSeconds);
    } else {
      xalhost::UseSystemClock();
    }

    SessionSetup setup;
    setup.pluginPath = options.pluginPath;
    setup.resultsName = options.resultsPath;
    setup.shownLimit = options.limit;

    if (options.action == Options::Action::Serve) {
      return ServeWebView(std::move(data), {setup, info}, options, out, err);
    }

    int status = 0;
    // Declared outside the block below because the count is needed after the session has been
    // destroyed.
    long alive = 0;
    {
      Session session(data, setup);
      // The objects are the session's now; the file's copy is not needed.
      data = ResultsData();
      std::vector<Step> steps;
      // Position 0 is only a placeholder until ResolveSteps fills in the real one.
      for (const auto& [mode, entry] : options.activations) steps.push_back({mode, entry, 0});
      // A step that names no entry is refused before anything is printed.
      ResolveSteps(session, steps);
      // The order decides which option wins: interactive over JSON, JSON over plain steps, and the
      // tour when nothing else was asked for.
      if (options.action == Options::Action::Interactive) {
        std::unique_ptr<LineSource> lines =
            terminal ? TerminalLines("> ") : PlainLines(in);
        status = RunCommands(session, info, *lines, out, err);
      } else if (options.json) {
        out << JsonText(RunJson(session, info, steps));
      } else if (!steps.empty()) {
        RunSteps(session, info, steps, out, options.summary);
      } else {
        RunTour(session, info, out, options.summary);
      }
      out << std::flush;
      alive = session.Close();
    }
    // Components left over after Close turn even a successful run into a failure, whatever status
    // the commands gave.
    if (alive != 0) {
      err << "compass-demo: " << alive << " component(s) still alive after releasing everything"
          << std::endl;
      return 1;
    }
    return status;
  } catch (const InputError& e) {
    err << e.what() << std::endl;
    return 1;
  } catch (const CommandError& e) {
    err << "compass-demo: " << e.what() << std::endl;
    // std::bad_alloc does not derive from std::runtime_error, so it needs this handler of its own.
    return 1;
  } catch (const std::bad_alloc&) {
    err << "compass-demo: out of memory" << std::endl;
    return 1;
  } catch (const std::runtime_error& e) {
    err << e.what() << std::endl;
    return 1;
  }
}

}  // namespace compassdemo
