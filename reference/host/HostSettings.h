// Settings of the reference host shared by its own sources: the clock and
// the catalog settings. Internal to the host runtime.
#pragma once

#include <cstdint>
#include <string>

#include "reference/host/XALHostControl.h"

namespace xalhost::detail {

/// The host clock: the fixed time when one is set, else the system clock.
std::int64_t ClockNow();

/// The catalog folder, language and file limits in force, and a generation
/// number that changes whenever a setting changes or the cache is cleared.
struct CatalogSettings {
  std::string folder;
  std::string language;
  CatalogLimits limits;
  std::uint64_t generation = 0;
};
CatalogSettings CurrentCatalogSettings();

}  // namespace xalhost::detail
