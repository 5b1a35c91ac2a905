#include <utility>

#include "grouping/BubbleGroupMaking.h"
#include "grouping/Collation.h"
#include "grouping/Groupings.h"
#include "grouping/LegendGroup.h"
#include "grouping/ResultSort.h"
#include "legend/BubbleResults.h"

HRESULT GroupByValue(XALLUMBubbleCompassLegendBubble& entry, const XALString& attributeName,
                     const XALString& spanKey, const XALString& attributeKey,
                     const byte& tableSwitch, const byte& mergeSwitch) {
  CurrentResults current = FetchCurrentResults(entry);
  // No decoration, or fewer than two results: the bubble stays as it is.
  if (!current.Groupable()) return E_FAIL;
  const auto& deco = current.deco;
  XALListValXALBaseUnknown_var& results = current.results;
  int& groupCount = current.groupCount;

  // Text in the order of the catalog's collation, when it names one.
  const lumgroup::Collation collation = lumgroup::Collation::FromCatalog();
  lumgroup::ResultKeys keys;
  {
    lumgroup::SortContextScope context(entry, &collation);
    lumgroup::SortResults(results, &keys, tableSwitch != 0);
  }

  XALListValXALBaseUnknown_var groups;
  HRESULT collected = S_OK;
  if (tableSwitch != 0) {
    lumgroup::RecordTable table;
    byte merge = mergeSwitch;
    collected = lumgroup::CollectSortedValueGroups(std::move(results), std::move(keys), groupCount,
                                                   attributeName, spanKey, attributeKey, deco.get(),
                                                   groups, table, merge);
  } else {
    collected = CollectChunkGroups(std::move(results), groupCount, attributeName, spanKey,
                                   attributeKey, deco.get(), groups);
  }
  // A grouping that made no group, or not all of its groups, leaves the
  // bubble as it was: it shows every result or none of the new groups.
  if (XALFailed(collected) || groups.Size() == 0) return E_FAIL;
  lumgroup::HandGroupsToBubble(deco.get(), groups);
  return S_OK;
}
