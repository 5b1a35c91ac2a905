// Cutting a sorted result list into consecutive chunks, one group each.
#pragma once

#include <algorithm>

#include "grouping/TitleKeys.h"
#include "host/LUMOrvexBubble.h"

namespace lumgroup {

class ResultKeys;

/// Positions per chunk for `size` results: the group count, or more when
/// twelve chunks of it would leave results uncovered, so that every result
/// is filed or chunked.
inline int ChunkSize(int size, int groupCount) { return std::max(groupCount, (size + 11) / 12); }

}  // namespace lumgroup

/// Cuts the results, in the order SortKeys gave `keys`, into at most twelve
/// consecutive chunks of ChunkSize positions and makes one group of each,
/// titled from the values of its first and last objects. Without keys (or
/// with keys of another list) `results` must be in sorted order itself. The
/// list stays in its own order: each chunk is lent its handles while its group
/// is made. Gives S_OK, or E_FAIL when a chunk's group could not be made.
HRESULT CollectChunkGroups(XALListValXALBaseUnknown_var& results, const lumgroup::ResultKeys* keys,
                           int groupCount, const XALString& attributeName,
                           const lumgroup::TitleKeys& titleKeys, XALILUMBubbleQueryDeco* deco,
                           XALListValXALBaseUnknown_var& groups);
