/// @file
/// Controls of the reference host that the demo and the tests use: live
/// component counts, the clock, catalog settings, the selection limit,
/// delayed destructions and plug-in loading. A library loaded into the host
/// never includes this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "host/XALTypes.h"

namespace xalhost {

/// @return the version this runtime was built as, "major.minor.patch": the
///         LUMORVEXCOMPASS_VERSION_STRING of the Version.h it was built with.
XAL_HOST_API const char* Version() noexcept;

/// @return the components allocated with XALBaseUnknown::operator new and
///         not yet freed.
XAL_HOST_API long LiveComponentCount();

/// Fixes the host clock; XALTime() then gives it.
/// @param secondsSince1970 the time, in seconds since 1970-01-01 00:00:00 UTC.
XAL_HOST_API void SetClock(std::int64_t secondsSince1970);
/// Goes back to the system clock.
XAL_HOST_API void UseSystemClock();

// Catalog settings. Defaults: the folder in XAL_CATALOG_PATH, else the
// installed (or, in the build tree, the bundled) catalogs; the language in
// XAL_LANGUAGE, else "en". Changing a setting drops the loaded catalogs.
/// Sets the folder that holds one subfolder of catalogs per language.
/// @param folder the folder.
XAL_HOST_API void SetCatalogFolder(const std::string& folder);
/// Sets the language catalogs are read in (English when a catalog lacks it).
/// @param language a language name ("sv"); one holding a path separator or
///        ".." is not used.
XAL_HOST_API void SetLanguage(const std::string& language);
/// @return the catalog folder in use.
XAL_HOST_API std::string GetCatalogFolder();
/// @return the language in use.
XAL_HOST_API std::string GetLanguage();
/// What one catalog file may cost the host. A file larger than `fileBytes`
/// is not read (one diagnostic names it); a line longer than `lineBytes`
/// (its line end not counted) is skipped with a diagnostic like a malformed
/// line. Defaults: XAL_CATALOG_MAX_FILE_BYTES and XAL_CATALOG_MAX_LINE_BYTES
/// where they hold a whole number from 1 up, else 4 MiB per file and 64 KiB
/// per line.
struct CatalogLimits {
  std::size_t fileBytes = std::size_t{4} << 20;  ///< The largest file read.
  std::size_t lineBytes = std::size_t{64} << 10;  ///< The longest line taken.
};
/// @param limits the limits of later reads (changing them drops the loaded
///        catalogs).
XAL_HOST_API void SetCatalogLimits(const CatalogLimits& limits);
/// @return the limits in use.
XAL_HOST_API CatalogLimits GetCatalogLimits();
/// Back to the defaults above (folder, language and limits), the environment
/// read again.
XAL_HOST_API void ResetCatalogSettings();
/// Drops the loaded catalogs, so files are read again.
XAL_HOST_API void ClearCatalogCache();

/// Makes a text safe to print: a control character (U+0000 to U+001F,
/// U+007F to U+009F) shows as "\xHH" with its code, a byte that is not part
/// of valid UTF-8 as U+FFFD, everything else as it is. A NUL is shown, not an
/// end. Printing a printable text again changes nothing.
/// @param text the text, UTF-8 or not.
/// @param keepLineBreaks when true, '\n' stays as it is.
/// @return the printable text.
XAL_HOST_API std::string Printable(std::string_view text, bool keepLineBreaks = false);

/// Where the host writes its diagnostics (XALReportDiagnostic's too).
/// @param sink called with one line each, without the newline; an empty
///        function restores the default, standard error.
XAL_HOST_API void SetErrorSink(std::function<void(const std::string&)> sink);
/// Writes one diagnostic line through the sink, made printable first: a line
/// end or a control character inside it shows as "\xHH", so no text a
/// diagnostic quotes can forge a line or reach a terminal raw.
/// @param line the text, without the newline.
XAL_HOST_API void ReportError(const std::string& line);

/// Sets the selection limit that XALGetMaxSelectionMove gives. Default: the
/// value of XAL_MAX_SELECTION_MOVE, else 1000.
/// @param limit the selection size from which a selection is refused.
XAL_HOST_API void SetMaxSelectionMove(int limit);

/// Releases the views handed over with RequestDelayedDestruction.
/// @return how many were released.
XAL_HOST_API int RunDelayedDestructions();
/// @return how many views wait for RunDelayedDestructions.
XAL_HOST_API int PendingDelayedDestructions();

/// Runs the registration tables of libraries linked into the program (their
/// module records were announced at start-up but nobody loaded them).
/// @return the number of tables run.
XAL_HOST_API int RegisterLinkedModules();

/// A loaded plug-in.
class Plugin;
/// Loads a plug-in: opens the library, finds its module record and runs its
/// registration table.
/// @param path the library's path (the package's `plugin`).
/// @param error receives, on failure, one line naming the path and the fault.
/// @return the loaded plug-in; null on failure, with nothing loaded.
XAL_HOST_API Plugin* LoadPlugin(const std::string& path, std::string& error);
/// Withdraws the plug-in's dictionary entries and unloads it. The last
/// unload of a plug-in whose components are still alive is refused with a
/// diagnostic naming the library and their number: the plug-in stays loaded
/// and a later unload can succeed.
/// @param plugin what LoadPlugin gave.
/// @return true when it unloaded, false when it refused.
XAL_HOST_API bool UnloadPlugin(Plugin* plugin);
/// @param plugin what LoadPlugin gave.
/// @return the number of registration functions its table ran.
XAL_HOST_API int RegistrationCount(const Plugin* plugin);

}  // namespace xalhost
