// The one way a grouping runs: sort the results, let the grouping collect its
// groups, and hand them to the bubble only when every one of them was made.
#pragma once

#include "grouping/GroupingInput.h"

namespace lumgroup {

class NameRangeCaption;
class ResultKeys;

/// What one grouping supplies to RunGrouping: how the sorted results become
/// groups.
class GroupCollector {
 public:
  /// Whether the sort keeps each result's value along with its key.
  virtual bool KeepsValues() const { return false; }
  /// Appends to `groups` the handles of the groups made from `input.results`,
  /// in the order the sort gave `keys` (of input's attribute and value kind;
  /// Kind() 0 when that kind is not one the sort knows); the list itself stays
  /// in the bubble's order, and keeps its handles when the groups are made,
  /// so that it releases them in that order. May use up `keys`. Gives E_FAIL
  /// when a group that has objects could not be made, or the input cannot be
  /// grouped this way.
  virtual HRESULT Collect(GroupingInput& input, ResultKeys& keys,
                          XALListValXALBaseUnknown_var& groups) = 0;
  /// When every group was made: the decoration's caption and name-range flag
  /// to write (`caption.Show`); without one, those from before a name-range
  /// grouping come back.
  virtual void WriteCaption(NameRangeCaption& /*caption*/) {}
  /// Runs when every group was made, right before they are handed over.
  virtual void BeforeHandOver(XALILUMBubbleQueryDeco& /*deco*/,
                              const XALListValXALBaseUnknown_var& /*groups*/) {}

 protected:
  GroupCollector() = default;
  GroupCollector(const GroupCollector&) = default;
  GroupCollector& operator=(const GroupCollector&) = default;
  ~GroupCollector() = default;
};

/// Runs one grouping of `input`: sorts its results by its attribute and value
/// kind, has `collector` make the groups and hands them to the decoration
/// (ClearGroups, SetGroups, SetModified(1), UpdateContents, the bubble view's
/// refresh and bring-to-front). A grouping changes all or nothing: without a
/// decoration, with fewer than two results, when a group could not be made or
/// none was, nothing is handed over and the result is E_FAIL.
HRESULT RunGrouping(GroupingInput input, GroupCollector& collector);

}  // namespace lumgroup
