// A grouping record: the results filed under one value.
#pragma once

#include <memory>
#include <vector>

#include "host/LUMOrvexBubble.h"

/// The results filed under one value, by their positions in the sorted
/// results (the handles stay in the result list until the record's group is
/// made). A plain record of this library (not a component), allocated with
/// the global allocator; the record table that it is inserted into owns it
/// from then on.
class LegendGroup {
 public:
  /// Starts with no results.
  explicit LegendGroup(XALUnicodeString label);
  virtual ~LegendGroup();
  LegendGroup(const LegendGroup&) = delete;
  LegendGroup& operator=(const LegendGroup&) = delete;

  /// A new record labelled `label`; null when it cannot be allocated.
  static std::unique_ptr<LegendGroup> Make(XALUnicodeString label);

  /// The 1-based sorted positions of the results filed under the label, in
  /// filing order.
  std::vector<int>& Members() { return _members; }
  const std::vector<int>& Members() const { return _members; }
  const XALUnicodeString& Label() const { return _label; }

 private:
  std::vector<int> _members;
  XALUnicodeString _label;
};
