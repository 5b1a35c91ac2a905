// Grouping by value: one group per distinct value, the values past the
// twelfth merged, or consecutive chunks of the sorted results.
#include <utility>

#include "grouping/ChunkGroups.h"
#include "grouping/GroupingRun.h"
#include "grouping/Groupings.h"
#include "grouping/RecordTable.h"
#include "grouping/ResultSort.h"
#include "grouping/ValueGroups.h"
#include "legend/BubbleResults.h"
#include "registration/HostBoundary.h"

namespace lumgroup {
namespace {

// Files the results by value into the records of a table of its own.
class RecordCollector final : public GroupCollector {
 public:
  explicit RecordCollector(bool mergePastTwelve) : _mergePastTwelve(mergePastTwelve) {}
  bool KeepsValues() const override { return true; }
  HRESULT Collect(GroupingInput& input, ResultKeys& keys,
                  XALListValXALBaseUnknown_var& groups) override {
    RecordTable table;
    return CollectSortedValueGroups(input.results, std::move(keys), input.groupCount,
                                    input.attributeName, input.titleKeys, input.deco.get(), groups,
                                    table, _mergePastTwelve, nullptr, ValueOrderFromCatalog());
  }

 private:
  const bool _mergePastTwelve;
};

// Cuts the sorted results into chunks, whatever their values.
class ChunkCollector final : public GroupCollector {
 public:
  HRESULT Collect(GroupingInput& input, ResultKeys& keys,
                  XALListValXALBaseUnknown_var& groups) override {
    return CollectChunkGroups(input.results, keys.Kind() != 0 ? &keys : nullptr, input.groupCount,
                              input.attributeName, input.titleKeys, input.deco.get(), groups);
  }
};

}  // namespace

HRESULT GroupValues(GroupingInput input, bool byRecords, bool mergePastTwelve) {
  if (byRecords) {
    RecordCollector records(mergePastTwelve);
    return RunGrouping(std::move(input), records);
  }
  ChunkCollector chunks;
  return RunGrouping(std::move(input), chunks);
}

}  // namespace lumgroup

HRESULT GroupByValue(XALLUMBubbleCompassLegendBubble& /*entry*/, const XALString& attributeName,
                     const XALString& spanKey, const XALString& attributeKey,
                     const byte& tableSwitch, const byte& mergeSwitch) noexcept {
  return lumo::HostCall(E_FAIL, [&] {
    return lumgroup::GroupValues(
        FetchGroupingInput(attributeName, XALLUMValueText, {spanKey, attributeKey}),
        tableSwitch != 0, mergeSwitch == 1);
  });
}
