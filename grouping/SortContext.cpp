// The comparator of the list's QuickSort and the sort context it reads.
#include <cstdint>
#include <utility>

#include "grouping/Collation.h"
#include "grouping/ResultSort.h"
#include "legend/XALLUMBubbleCompassLegendBubble.h"

namespace lumgroup {
namespace {

// The one module-wide value: the entry whose results are being sorted, with
// the collation of its text.
XALLUMBubbleCompassLegendBubble* g_sortContext = nullptr;
// Null unless the current scope was given an active collation; text then compares by upper-cased
// keys.
const Collation* g_sortCollation = nullptr;

}  // namespace

XALLUMBubbleCompassLegendBubble* SortContext() { return g_sortContext; }

const Collation* SortCollation() { return g_sortCollation; }

// Installs the new pair and keeps the old one for the destructor. Only pointers are held, so entry
// and collation must outlive the scope.
SortContextScope::SortContextScope(XALLUMBubbleCompassLegendBubble& entry,
                                   const Collation* collation)
    : _previous(std::exchange(g_sortContext, &entry)),
      _previousCollation(
          std::exchange(g_sortCollation, collation && collation->Active() ? collation : nullptr)) {}

// Nested scopes must end in reverse order, or an outer sort's context is replaced by a stale one.
SortContextScope::~SortContextScope() {
  g_sortContext = _previous;
  g_sortCollation = _previousCollation;
}

}  // namespace lumgroup

// Attribute name and value kind come from the context, so a SortContextScope must be alive
// throughout the sort; without one, all pairs compare equal.
int CompareResultsByAttribute(XALBaseUnknown_var* a, XALBaseUnknown_var* b) {
  XALLUMBubbleCompassLegendBubble* context = lumgroup::SortContext();
  if (!context) return 0;
  // Stands in for a null element pointer, so both sides take the same reading path.
  const XALBaseUnknown_var none;
  const XALBaseUnknown_var& first = a ? *a : none;
  const XALBaseUnknown_var& second = b ? *b : none;
  const XALString& name = context->GetAttributeName();
  switch (context->GetValueKind()) {
    case XALLUMValueText: {
      if (const lumgroup::Collation* collation = lumgroup::SortCollation()) {
        XALUnicodeString va;
        XALUnicodeString vb;
        // The collation gets the text as read, not upper-cased.
        lumgroup::ReadResultValue(first, name, va);
        lumgroup::ReadResultValue(second, name, vb);
        return lumgroup::CompareTextKeys(collation->TextKey(va.Std()),
                                         collation->TextKey(vb.Std()));
      }
      // "abc" and "ABC" both become "ABC" and give 0; "ab" against "ABC" gives -1, being the
      // shorter.
      const XALUnicodeString ka = lumgroup::ReadTextKey(first, name);
      const XALUnicodeString kb = lumgroup::ReadTextKey(second, name);
      return lumgroup::CompareTextKeys(ka.Std(), kb.Std());
    }
    case XALLUMValueDate: {
      const std::int64_t ka = lumgroup::ReadDateKey(first, name);
      const std::int64_t kb = lumgroup::ReadDateKey(second, name);
      return lumgroup::CompareDateKeys(ka, kb);
    }
    // Other kinds have no order here: every pair ties.
    default:
      return 0;
  }
}
