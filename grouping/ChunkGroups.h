// Cutting a sorted result list into consecutive chunks, one group each.
#pragma once

#include <algorithm>

#include "grouping/TitleKeys.h"
#include "host/LUMOrvexBubble.h"

namespace lumgroup {

/// Positions per chunk for `size` results: the group count, or more when
/// twelve chunks of it would leave results uncovered, so that every result
/// is filed or chunked.
inline int ChunkSize(int size, int groupCount) { return std::max(groupCount, (size + 11) / 12); }

}  // namespace lumgroup

/// Cuts the sorted `results` into at most twelve consecutive chunks of
/// ChunkSize positions and makes one group of each, titled from the values
/// of its first and last objects. `results` is used up: its handles move into
/// the chunks. Gives S_OK, or E_FAIL when a chunk's group could not be made.
HRESULT CollectChunkGroups(XALListValXALBaseUnknown_var&& results, int groupCount,
                           const XALString& attributeName, const lumgroup::TitleKeys& titleKeys,
                           XALILUMBubbleQueryDeco* deco, XALListValXALBaseUnknown_var& groups);
