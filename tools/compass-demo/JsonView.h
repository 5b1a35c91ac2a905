// The legends and the bubble as JSON, for scripts (--format json) and for
// the web view. Every call goes through the real plug-in via the session;
// the shapes are described in data/README.md ("The demo's JSON").
#pragma once

#include <nlohmann/json.hpp>

#include "tools/compass-demo/Session.h"

namespace compassdemo {

/// Sets the compass mode (1 to 4) and gives its legend:
/// {"mode", "quadrant", "entries": [{"position", "label", "active"}]}.
/// Throws CommandError for another mode.
nlohmann::json LegendJson(Session& session, int mode);
/// The legend of mode 1 to 4 as LegendJson gives it, the compass staying on
/// its own mode. Throws CommandError for another mode.
nlohmann::json ReadLegendJson(Session& session, int mode);

/// The bubble as the decoration holds it: {"caption", "total", "grouped",
/// "shown", "groups": [{"index", "title", "count", "first", "last",
/// "objects", ...}]}.
nlohmann::json BubbleJson(Session& session);

/// One page of a group's objects: {"group", "title", "count", "page",
/// "pageSize", "pages", "objects"}. Group and page are 1-based; throws
/// CommandError for a group, page or page size that does not exist.
nlohmann::json GroupPageJson(Session& session, int group, int page, int pageSize);

/// One page of the bubble's results, in the bubble's order, grouped or not:
/// {"group": 0, "title": "", "count", "page", "pageSize", "pages",
/// "objects"}. Throws CommandError as GroupPageJson does.
nlohmann::json ResultsPageJson(Session& session, int page, int pageSize);

/// Sets the mode, activates the legend entry at `position` and gives
/// {"activation", "legend", "bubble"} as they are afterwards. Throws
/// CommandError for a mode or an entry that does not exist.
nlohmann::json ActivateJson(Session& session, int mode, int position);

/// {"error": message}.
nlohmann::json ErrorJson(const std::string& message);

/// The largest page GroupPageJson gives.
inline constexpr int kMaxPageSize = 1000;

/// `value` as indented UTF-8 text with a final line break; text that is
/// not valid UTF-8 shows U+FFFD.
std::string JsonText(const nlohmann::json& value);

}  // namespace compassdemo
