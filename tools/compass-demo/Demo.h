// The demo host program as a function, so that it can run in a test.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace compassdemo {

/// The catalogs the plug-in reads.
inline constexpr const char* kLegendCatalog = "XALLUMBubbleCompassLegendBubble";
inline constexpr const char* kSearchCatalog = "XALOrvexSearchCompassLegendBubble";

/// Runs the program with `args` (without the program name). Checks the whole
/// input (options, results file, catalogs, plug-in) before it prints anything
/// on `out`; every fault is one line on `err`. Gives the exit status: 0 done,
/// 1 bad input or a refused command, 2 bad usage. `terminal` says whether
/// `in` is a terminal (the commands are then read with line editing);
/// `errTerminal` whether `err` is one (a long load then shows its progress).
int RunDemo(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
            std::ostream& err, bool terminal, bool errTerminal = false);

/// The languages of a catalog folder: its subfolders that hold the legend
/// catalog, in order.
std::vector<std::string> CatalogLanguages(const std::string& folder);

/// Checks the host's catalog folder and language: the folder exists, has the
/// language (a missing language is refused rather than silently shown in
/// English), and the plug-in's catalogs load. Throws InputError.
void CheckCatalogs();

}  // namespace compassdemo
