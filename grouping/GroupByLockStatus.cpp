#include <new>
#include <utility>

#include "grouping/BubbleGroupMaking.h"
#include "grouping/Collation.h"
#include "grouping/Groupings.h"
#include "grouping/LegendGroup.h"
#include "grouping/ResultSort.h"
#include "legend/BubbleResults.h"

HRESULT GroupByLockStatus(XALLUMBubbleCompassLegendBubble& entry, const XALString& attributeName,
                          const XALString& spanKey, const XALString& attributeKey) {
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
    lumgroup::SortResults(results, &keys, true);
  }

  // The unlocked objects (empty lock user) get the table's first record, so
  // their group comes first whenever there is one.
  lumgroup::RecordTable table;
  auto* unlocked = new (std::nothrow) LegendGroup(XALUnicodeString());
  if (!unlocked) return E_FAIL;
  table.Insert(unlocked);

  XALListValXALBaseUnknown_var groups;
  byte merge = 1;
  int unlockedGroup = 0;
  const HRESULT collected = lumgroup::CollectSortedValueGroups(
      std::move(results), std::move(keys), groupCount, attributeName, spanKey, attributeKey,
      deco.get(), groups, table, merge, &unlockedGroup);
  // Not every group made, or none: the bubble stays as it was.
  if (XALFailed(collected) || groups.Size() == 0) return E_FAIL;

  // The group of unlocked objects says so in its own title; the decoration's
  // caption stays as it is.
  if (unlockedGroup > 0) {
    const XALUnicodeString notLocked = lumgroup::CatalogText("North_Lock_No");
    if (notLocked.GetLengthInChar() != 0) {
      auto group = XALVar<XALILUMBubbleGroup>::Query(groups[unlockedGroup].get());
      if (group) group->SetTitle(notLocked);
    }
  }

  lumgroup::HandGroupsToBubble(deco.get(), groups);
  return S_OK;
}
