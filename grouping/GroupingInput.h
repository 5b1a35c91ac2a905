// What a grouping works from: one fetch of the bubble's current results and
// what the activation decided to group them by.
#pragma once

#include "grouping/TitleKeys.h"
#include "grouping/ValueKind.h"
#include "host/LUMOrvexBubble.h"

namespace lumgroup {

/// The input of one grouping run. The legend entry's activation fills it once
/// and hands it over; the grouping reads nothing back from the entry or the
/// bubble view.
struct GroupingInput {
  /// The current decoration; the one reference of this run.
  XALVar<XALILUMBubbleQueryDeco> deco;
  /// Its result objects, in the bubble's order (a grouping sorts their keys,
  /// not the list).
  XALListValXALBaseUnknown_var results;
  /// Result positions per chunk (ceil(n / 12), at least 2); 0 for fewer than
  /// two results.
  int groupCount = 0;
  /// The attribute every result is read and sorted by.
  XALString attributeName;
  short valueKind = XALLUMValueUnset;
  TitleKeys titleKeys;

  /// A decoration with at least two results.
  bool Groupable() const { return deco && groupCount != 0; }
};

}  // namespace lumgroup
