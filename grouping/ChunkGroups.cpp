// Cutting a sorted result list into consecutive chunks, one group each.
#include "grouping/ChunkGroups.h"

#include <utility>

#include "grouping/BubbleGroupMaking.h"
#include "grouping/LentHandles.h"
#include "grouping/ResultSort.h"

HRESULT CollectChunkGroups(XALListValXALBaseUnknown_var& results, const lumgroup::ResultKeys* keys,
                           int groupCount, const XALString& attributeName,
                           const lumgroup::TitleKeys& titleKeys, XALILUMBubbleQueryDeco* deco,
                           XALListValXALBaseUnknown_var& groups) {
  const int n = results.Size();
  if (n == 0) return S_OK;
  // Keys of another length could point outside this list, so they are dropped and each position
  // stands for itself.
  if (keys && keys->Size() != n) keys = nullptr;
  auto source = [keys](int position) { return keys ? keys->Source(position) : position; };
  bool complete = true;
  // For 30 results and a group count of 2 this is max(2, 41 / 12) = 3, hence ten chunks; the last
  // chunk may be shorter.
  const int chunk = lumgroup::ChunkSize(n, groupCount);
  for (int first = 1; first <= n; first += chunk) {
    const int end = std::min(first + chunk - 1, n);
    XALUnicodeString value;
    XALUnicodeString secondValue;
    lumgroup::ReadResultValue(results[source(first)], attributeName, value);
    lumgroup::ReadResultValue(results[source(end)], attributeName, secondValue);
    const lumgroup::LentHandles lent(results, keys, first, end);
    const int before = groups.Size();
    lumgroup::MakeGroup(titleKeys, value, secondValue, deco, groups, lent.Objects());
    // A chunk without a group does not stop the loop: the later chunks are still made, and the
    // failure shows only in the result.
    if (groups.Size() == before) complete = false;
  }
  return complete ? S_OK : E_FAIL;
}
