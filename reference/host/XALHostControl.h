// Controls of the reference host that the demo and the tests use: live
// component counts, the clock, catalog settings,
// the selection limit, delayed destructions and plug-in loading. A library
// loaded into the host never includes this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "host/XALTypes.h"

namespace xalhost {

/// The version this runtime was built as, "major.minor.patch": the
/// LUMORVEXCOMPASS_VERSION_STRING of the Version.h it was built with.
XAL_HOST_API const char* Version() noexcept;

/// Components allocated with XALBaseUnknown::operator new and not yet freed.
XAL_HOST_API long LiveComponentCount();

/// Fixes the host clock at `secondsSince1970`; XALTime() then gives it.
XAL_HOST_API void SetClock(std::int64_t secondsSince1970);
/// Goes back to the system clock.
XAL_HOST_API void UseSystemClock();

/// Catalog settings. Defaults: the folder in XAL_CATALOG_PATH, else the
/// bundled catalogs; the language in XAL_LANGUAGE, else "en". Changing a
/// setting drops the loaded catalogs.
XAL_HOST_API void SetCatalogFolder(const std::string& folder);
XAL_HOST_API void SetLanguage(const std::string& language);
XAL_HOST_API std::string GetCatalogFolder();
XAL_HOST_API std::string GetLanguage();
/// What one catalog file may cost the host. A file larger than `fileBytes`
/// is not read (one diagnostic names it); a line longer than `lineBytes`
/// (its line end not counted) is skipped with a diagnostic like a malformed
/// line. Defaults: XAL_CATALOG_MAX_FILE_BYTES and XAL_CATALOG_MAX_LINE_BYTES
/// where they hold a whole number from 1 up, else 4 MiB per file and 64 KiB
/// per line.
struct CatalogLimits {
  std::size_t fileBytes = std::size_t{4} << 20;
  std::size_t lineBytes = std::size_t{64} << 10;
};
XAL_HOST_API void SetCatalogLimits(const CatalogLimits& limits);
XAL_HOST_API CatalogLimits GetCatalogLimits();
/// Back to the defaults above (folder, language and limits), the environment
/// read again.
XAL_HOST_API void ResetCatalogSettings();
/// Drops the loaded catalogs, so files are read again.
XAL_HOST_API void ClearCatalogCache();

/// Where the host writes its diagnostics (one line each, without the
/// newline). Default: standard error. An empty function restores it.
XAL_HOST_API void SetErrorSink(std::function<void(const std::string&)> sink);
/// Writes one diagnostic line through the sink.
XAL_HOST_API void ReportError(const std::string& line);

/// The selection limit that XALGetMaxSelectionMove gives. Default: the value
/// of XAL_MAX_SELECTION_MOVE, else 1000.
XAL_HOST_API void SetMaxSelectionMove(int limit);

/// Releases the views handed over with RequestDelayedDestruction; gives how
/// many were released.
XAL_HOST_API int RunDelayedDestructions();
XAL_HOST_API int PendingDelayedDestructions();

/// Runs the registration tables of libraries linked into the program (their
/// module records were announced at start-up but nobody loaded them).
/// Gives the number of tables run.
XAL_HOST_API int RegisterLinkedModules();

/// A loaded plug-in.
class Plugin;
/// Loads the library at `path`, finds its module record and runs its
/// registration table. On failure gives null, loads nothing and sets `error`
/// to one line naming the path and the fault.
XAL_HOST_API Plugin* LoadPlugin(const std::string& path, std::string& error);
/// Withdraws the plug-in's dictionary entries and unloads it; true when it
/// did. The last unload of a plug-in whose components are still alive is
/// refused with a diagnostic naming the library and their number: the
/// plug-in stays loaded and a later unload can succeed.
XAL_HOST_API bool UnloadPlugin(Plugin* plugin);
/// Number of registration functions the plug-in's table ran.
XAL_HOST_API int RegistrationCount(const Plugin* plugin);

}  // namespace xalhost
