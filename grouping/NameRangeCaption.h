// The caption and name-range flag that a name-range grouping writes into a
// decoration, and what the decoration had before them.
#pragma once

#include "host/LUMOrvexBubble.h"

namespace lumgroup {

/// One change of a decoration's caption and name-range flag at a hand-over
/// (a grouping or a reset). The name-range grouping writes its caption ("Grouped
/// by Name") and flag 1; what the decoration had before is kept, and the next
/// hand-over of any other grouping, or a reset, gives it back, so that neither
/// outlives the grouping that wrote it. A decoration below one that shows name
/// ranges still finds the flag set while they show.
///
/// What was before is kept for a few decorations at a time, without a
/// reference; it is given back only while the decoration still shows the
/// caption and flag that the name-range grouping wrote (a caption the host set
/// since then stays), and only when it had at most 256 UTF-16 units. The
/// records hold no memory of their own, so one whose decoration has died costs
/// nothing until it is reused.
///
/// Construction reads the decoration and may run out of memory; it changes
/// nothing. Apply allocates nothing of its own.
class NameRangeCaption {
 public:
  explicit NameRangeCaption(XALILUMBubbleQueryDeco& deco);
  NameRangeCaption(const NameRangeCaption&) = delete;
  NameRangeCaption& operator=(const NameRangeCaption&) = delete;

  /// For the name-range grouping: Apply writes `caption` and flag 1.
  void Show(XALUnicodeString caption);
  /// Writes the change into the decoration: the name-range grouping's caption
  /// and flag, or, for any other hand-over, the caption and flag from before
  /// the name-range grouping, when it still shows.
  void Apply();

 private:
  XALILUMBubbleQueryDeco& _deco;
  int _slot = -1;        // this decoration's record, -1 for none
  bool _showing = false;  // the record still shows on the decoration
  bool _show = false;
  XALUnicodeString _caption;
  XALUnicodeString _before;
  byte _flagBefore = 0;
};

}  // namespace lumgroup
