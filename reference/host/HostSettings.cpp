// The reference host's settings: clock, catalog folder and language, and the
// sink of its diagnostics (where a library's diagnostic lines go as well).
#include "reference/host/HostSettings.h"

#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <mutex>

#include "host/XALDiagnostic.h"
#include "reference/host/XALHostControl.h"

#ifndef XAL_DEFAULT_CATALOG_DIR
#define XAL_DEFAULT_CATALOG_DIR "catalogs"
#endif

namespace {

std::atomic<bool> g_clockFixed{false};
std::atomic<std::int64_t> g_clockValue{0};

std::string EnvironmentOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? std::string(value) : std::string(fallback);
}

/// A size from the environment: a whole number of bytes from 1 up, else
/// `fallback` (unset, empty, zero, negative, not a number, too large).
std::size_t SizeFromEnvironment(const char* name, std::size_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text < '0' || *text > '9') return fallback;
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0' || value == 0 ||
      value > std::numeric_limits<std::size_t>::max())
    return fallback;
  return static_cast<std::size_t>(value);
}

/// The catalog limits: the environment's where it sets them, else the
/// defaults of CatalogLimits.
xalhost::CatalogLimits CatalogLimitsFromEnvironment() {
  const xalhost::CatalogLimits defaults;
  return xalhost::CatalogLimits{
      SizeFromEnvironment("XAL_CATALOG_MAX_FILE_BYTES", defaults.fileBytes),
      SizeFromEnvironment("XAL_CATALOG_MAX_LINE_BYTES", defaults.lineBytes)};
}

/// The bundled catalogs: those an install laid out beside this library
/// (XAL_INSTALLED_CATALOG_DIR, relative to the library's folder) when they are
/// there, else the build's default folder.
std::string BundledCatalogFolder() {
#ifdef XAL_INSTALLED_CATALOG_DIR
  namespace fs = std::filesystem;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&BundledCatalogFolder), &info) != 0 &&
      info.dli_fname != nullptr) {
    std::error_code error;
    // The library's real folder, whichever link it was loaded through.
    const fs::path library = fs::canonical(info.dli_fname, error);
    if (!error) {
      const fs::path folder =
          (library.parent_path() / XAL_INSTALLED_CATALOG_DIR).lexically_normal();
      if (fs::is_directory(folder, error)) return folder.string();
    }
  }
#endif
  return XAL_DEFAULT_CATALOG_DIR;
}

struct CatalogState {
  std::mutex mutex;
  bool initialised = false;
  std::string folder;
  std::string language;
  xalhost::CatalogLimits limits;
  std::uint64_t generation = 1;

  // Caller holds the mutex.
  void EnsureInitialised() {
    if (initialised) return;
    folder = EnvironmentOr("XAL_CATALOG_PATH", BundledCatalogFolder().c_str());
    language = EnvironmentOr("XAL_LANGUAGE", "en");
    limits = CatalogLimitsFromEnvironment();
    initialised = true;
  }
};

CatalogState& Catalogs() {
  static CatalogState state;
  return state;
}

struct ErrorState {
  std::mutex mutex;
  std::function<void(const std::string&)> sink;
};

ErrorState& Errors() {
  static ErrorState state;
  return state;
}

}  // namespace

namespace xalhost {

namespace detail {

std::int64_t ClockNow() {
  if (g_clockFixed.load(std::memory_order_acquire)) return g_clockValue.load();
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

CatalogSettings CurrentCatalogSettings() {
  CatalogState& state = Catalogs();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.EnsureInitialised();
  return CatalogSettings{state.folder, state.language, state.limits, state.generation};
}

}  // namespace detail

void SetClock(std::int64_t secondsSince1970) {
  g_clockValue.store(secondsSince1970);
  g_clockFixed.store(true, std::memory_order_release);
}

void UseSystemClock() { g_clockFixed.store(false, std::memory_order_release); }

void SetCatalogFolder(const std::string& folder) {
  CatalogState& state = Catalogs();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.EnsureInitialised();
  state.folder = folder;
  ++state.generation;
}

void SetLanguage(const std::string& language) {
  CatalogState& state = Catalogs();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.EnsureInitialised();
  state.language = language;
  ++state.generation;
}

void SetCatalogLimits(const CatalogLimits& limits) {
  CatalogState& state = Catalogs();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.EnsureInitialised();
  state.limits = limits;
  ++state.generation;
}

CatalogLimits GetCatalogLimits() { return detail::CurrentCatalogSettings().limits; }

std::string GetCatalogFolder() { return detail::CurrentCatalogSettings().folder; }

std::string GetLanguage() { return detail::CurrentCatalogSettings().language; }

void ResetCatalogSettings() {
  CatalogState& state = Catalogs();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.initialised = false;
  state.EnsureInitialised();
  ++state.generation;
}

void ClearCatalogCache() {
  CatalogState& state = Catalogs();
  std::lock_guard<std::mutex> lock(state.mutex);
  ++state.generation;
}

void SetErrorSink(std::function<void(const std::string&)> sink) {
  ErrorState& state = Errors();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.sink = std::move(sink);
}

void ReportError(const std::string& line) {
  std::function<void(const std::string&)> sink;
  {
    ErrorState& state = Errors();
    std::lock_guard<std::mutex> lock(state.mutex);
    sink = state.sink;
  }
  // The sink runs outside the lock, so it may itself report or change the sink.
  if (sink) {
    sink(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

}  // namespace xalhost

// A host built with only the operations of its contract (XAL_CONTRACT_ONLY,
// for the check that the plug-in loads into one) has no diagnostics call.
#ifndef XAL_CONTRACT_ONLY
void XALReportDiagnostic(const XALString& line) { xalhost::ReportError(line.ConvertToChar()); }
#endif
