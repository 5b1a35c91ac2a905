// The two steps on the bubble's results that every grouping shares.
#pragma once

#include "host/LUMOrvexBubble.h"

class XALLUMBubbleCompassLegendBubble;

/// Reads the current decoration, its result objects and the suggested group
/// count (ceil(n / 12), at least 2; left as preset for fewer than two
/// results). A decoration given back in `deco` carries one reference, which
/// the caller releases. Callers preset `groupCount` to 0, `deco` to null and
/// pass an empty list.
HRESULT FetchBubbleResults(XALLUMBubbleCompassLegendBubble& entry, int& groupCount,
                           XALILUMBubbleQueryDeco*& deco, XALListValXALBaseUnknown_var& results);

/// What every grouping starts from: the current decoration (holding the one
/// reference FetchBubbleResults gives), its results and the group count.
struct CurrentResults {
  XALVar<XALILUMBubbleQueryDeco> deco;
  XALListValXALBaseUnknown_var results;
  int groupCount = 0;
  /// A decoration with at least two results.
  bool Groupable() const { return deco && groupCount != 0; }
};

/// FetchBubbleResults with the callers' presets, its decoration adopted.
CurrentResults FetchCurrentResults(XALLUMBubbleCompassLegendBubble& entry);

/// Returns the bubble to its ungrouped state: the first results up to the
/// shown-object limit, and an overflow group of the next ones.
HRESULT ResetGrouping(XALLUMBubbleCompassLegendBubble& entry);
