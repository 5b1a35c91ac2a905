// Grouping by lock status: one group per lock user, the unlocked objects'
// group first.
#include <utility>

#include "grouping/BubbleGroupMaking.h"
#include "grouping/GroupingRun.h"
#include "grouping/Groupings.h"
#include "grouping/RecordTable.h"
#include "grouping/ResultSort.h"
#include "grouping/ValueGroups.h"
#include "legend/BubbleResults.h"
#include "registration/HostBoundary.h"

namespace lumgroup {
namespace {

class LockCollector final : public GroupCollector {
 public:
  bool KeepsValues() const override { return true; }

  HRESULT Collect(GroupingInput& input, ResultKeys& keys,
                  XALListValXALBaseUnknown_var& groups) override {
    // The unlocked objects (empty lock user) get the table's first record,
    // so their group comes first whenever there is one, in either order.
    RecordTable table;
    if (!table.Insert(LegendGroup::Make(XALUnicodeString()))) return E_FAIL;
    return CollectSortedValueGroups(input.results, std::move(keys), input.groupCount,
                                    input.attributeName, input.titleKeys, input.deco.get(), groups,
                                    table, true, &_unlockedGroup, ValueOrderFromCatalog());
  }

  // The group of unlocked objects says so in its own title; the decoration's
  // caption stays as it is.
  void BeforeHandOver(XALILUMBubbleQueryDeco& /*deco*/,
                      const XALListValXALBaseUnknown_var& groups) override {
    if (_unlockedGroup == 0) return;
    const XALUnicodeString notLocked = CatalogText("North_Lock_No");
    if (notLocked.GetLengthInChar() == 0) return;
    auto group = XALVar<XALILUMBubbleGroup>::Query(groups[_unlockedGroup].get());
    if (group) group->SetTitle(notLocked);
  }

 private:
  int _unlockedGroup = 0;  // position in the group list, 0 for none
};

}  // namespace

HRESULT GroupLockStatus(GroupingInput input) {
  LockCollector locks;
  return RunGrouping(std::move(input), locks);
}

}  // namespace lumgroup

HRESULT GroupByLockStatus(XALLUMBubbleCompassLegendBubble& /*entry*/,
                          const XALString& attributeName, const XALString& spanKey,
                          const XALString& attributeKey) noexcept {
  return lumo::HostCall(E_FAIL, [&] {
    return lumgroup::GroupLockStatus(
        FetchGroupingInput(attributeName, XALLUMValueText, {spanKey, attributeKey}));
  });
}
