// The two catalog keys that title a grouping's groups.
#pragma once

#include "host/XALString.h"

namespace lumgroup {

/// The span key titles a group that spans several values ("South_VersionMs");
/// the attribute key names the attribute ("South_Version"). An empty span key
/// makes the titles use the attribute key's own characters. The date grouping
/// takes the stem of its bucket labels from the attribute key.
struct TitleKeys {
  XALString spanKey;
  XALString attributeKey;
};

}  // namespace lumgroup
