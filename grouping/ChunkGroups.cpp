// Cutting a sorted result list into consecutive chunks, one group each.
#include "grouping/ChunkGroups.h"

#include <utility>

#include "grouping/BubbleGroupMaking.h"
#include "grouping/ResultSort.h"

HRESULT CollectChunkGroups(XALListValXALBaseUnknown_var&& results, int groupCount,
                           const XALString& attributeName, const lumgroup::TitleKeys& titleKeys,
                           XALILUMBubbleQueryDeco* deco, XALListValXALBaseUnknown_var& groups) {
  const int n = results.Size();
  if (n == 0) return S_OK;
  bool complete = true;
  const int chunk = lumgroup::ChunkSize(n, groupCount);
  for (int first = 1; first <= n; first += chunk) {
    const int end = std::min(first + chunk - 1, n);
    XALUnicodeString value;
    XALUnicodeString secondValue;
    lumgroup::ReadResultValue(results[first], attributeName, value);
    lumgroup::ReadResultValue(results[end], attributeName, secondValue);
    XALListValXALBaseUnknown_var objects;
    objects.Reserve(end - first + 1);
    for (int i = first; i <= end; ++i) objects.Append(std::move(results[i]));
    const int before = groups.Size();
    lumgroup::MakeGroup(titleKeys, value, secondValue, deco, groups, objects);
    if (groups.Size() == before) complete = false;
  }
  return complete ? S_OK : E_FAIL;
}
