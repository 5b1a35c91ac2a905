// The one way a grouping runs: sort the results, let the grouping collect its
// groups, and hand them to the bubble only when every one of them was made.
#include "grouping/GroupingRun.h"

#include "grouping/BubbleGroupMaking.h"
#include "grouping/Collation.h"
#include "grouping/NameRangeCaption.h"
#include "grouping/ResultSort.h"

namespace lumgroup {

HRESULT RunGrouping(GroupingInput input, GroupCollector& collector) {
  // No decoration, or fewer than two results: the bubble stays as it is.
  if (!input.Groupable()) return E_FAIL;

  // Text in the order of the collation the catalog names, if any; it lives
  // as long as the keys that point to it.
  const Collation collation =
      input.valueKind == XALLUMValueText ? Collation::FromCatalog() : Collation();
  ResultKeys keys;
  SortKeys(input.results, input.attributeName, input.valueKind, keys, collector.KeepsValues(),
           &collation);

  NameRangeCaption caption(*input.deco);
  XALListValXALBaseUnknown_var groups;
  const HRESULT collected = collector.Collect(input, keys, groups);
  // Not every group made, or none: the bubble shows every result or none of
  // the new groups, never some of them.
  if (XALFailed(collected) || groups.Size() == 0) return E_FAIL;

  collector.WriteCaption(caption);
  caption.Apply();
  collector.BeforeHandOver(*input.deco, groups);
  HandGroupsToBubble(input.deco.get(), groups);
  return S_OK;
}

}  // namespace lumgroup
