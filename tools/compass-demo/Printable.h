// The one quoting rule for every text the demo prints, whatever it comes
// from (catalogs, the results file, the command line, typed commands): no
// raw control character reaches the terminal, and bytes that are not UTF-8
// cannot garble it.
#pragma once

#include <string>
#include <string_view>

#include "reference/host/XALHostControl.h"

namespace compassdemo {

/// `text` made safe to print: a control character (U+0000 to U+001F, U+007F
/// to U+009F) shows as "\xHH" with its code, a byte that is not part of
/// valid UTF-8 as U+FFFD, everything else as it is. A NUL is shown, not an
/// end. With `keepLineBreaks`, '\n' stays (for the demo's own texts). The
/// rule is the host's, which its diagnostics pass too.
inline std::string Printable(std::string_view text, bool keepLineBreaks = false) {
  return xalhost::Printable(text, keepLineBreaks);
}

}  // namespace compassdemo
