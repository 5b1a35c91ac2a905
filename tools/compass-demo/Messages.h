// The demo's own texts: every sentence it prints comes from its message
// catalog in the session's language, read through the host's catalogs like
// the plug-in's texts.
#pragma once

#include <initializer_list>
#include <string>

namespace compassdemo {

/// The demo's catalog (catalogs/<language>/LUMCompassDemo.msg).
inline constexpr const char* kDemoCatalog = "LUMCompassDemo";

/// The text of `key` with {1}, {2}, ... filled in from `parameters`, as
/// UTF-8. A key the catalog lacks shows as "<key>", so that a missing text
/// is seen rather than printed as nothing.
std::string Text(const char* key, std::initializer_list<std::string> parameters = {});

/// "1 object" / "300 objects", in the session's language.
std::string Objects(long long count);
/// "1 value", "7 values", in the session's language.
std::string Values(long long count);

/// The quadrant's name for a compass mode (1 North, 2 South, 3, 4 West).
std::string QuadrantName(int mode);

}  // namespace compassdemo
