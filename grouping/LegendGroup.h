// A grouping record: the results filed under one value.
#pragma once

#include <memory>

#include "host/LUMOrvexBubble.h"

/// The objects filed under one value. A plain record of this library (not a
/// component), allocated with the global allocator; the record table that it
/// is inserted into owns it from then on.
class LegendGroup {
 public:
  /// Starts with an empty object list.
  explicit LegendGroup(XALUnicodeString label);
  /// Releases every handle of the list.
  virtual ~LegendGroup();
  LegendGroup(const LegendGroup&) = delete;
  LegendGroup& operator=(const LegendGroup&) = delete;

  /// A new record labelled `label`; null when it cannot be allocated.
  static std::unique_ptr<LegendGroup> Make(XALUnicodeString label);

  /// The handles filed under the label, in filing order.
  XALListValXALBaseUnknown_var& Objects() { return _objects; }
  const XALListValXALBaseUnknown_var& Objects() const { return _objects; }
  const XALUnicodeString& Label() const { return _label; }

 private:
  XALListValXALBaseUnknown_var _objects;
  XALUnicodeString _label;
};
