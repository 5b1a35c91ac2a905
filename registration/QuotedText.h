// How a diagnostic of the plug-in quotes a text it found in its
// configuration: shortened, never whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumo {

/// The most bytes of an offending text that a diagnostic quotes.
inline constexpr std::size_t kMostQuotedBytes = 200;

/// `text` (UTF-8) in double quotes, whole when it is at most
/// kMostQuotedBytes long. A longer text is cut at the last character
/// boundary within that many bytes and followed by "..." and its length:
/// "GroupByName..." (10485760 bytes). The host's diagnostics make control
/// characters printable; this only bounds what a line can cost.
std::string QuotedText(std::string_view text);

}  // namespace lumo
