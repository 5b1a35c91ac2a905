// The date that a value's text writes, read as the host reads "%ld".
#include <cstdint>
#include <string_view>

#include "grouping/ResultSort.h"

namespace lumgroup {

std::int64_t ParseDate(std::u16string_view text) {
  auto space = [](char16_t unit) {
    return unit == u' ' || (unit >= u'\t' && unit <= u'\r');  // tab, line feed, VT, FF, CR
  };
  const char16_t* p = text.data();
  const char16_t* const end = p + text.size();
  while (p != end && space(*p)) ++p;
  bool negative = false;
  if (p != end && (*p == u'+' || *p == u'-')) {
    negative = *p == u'-';
    ++p;
  }
  // The magnitude is gathered unsigned, so that the most negative value (one
  // more than the largest positive one) still reads. Below 10^17 one more
  // digit cannot pass the limit, so only longer numbers are checked.
  const std::uint64_t limit = (std::uint64_t{1} << 63) - (negative ? 0u : 1u);
  constexpr std::uint64_t kUnchecked = 100000000000000000u;
  std::uint64_t magnitude = 0;
  const char16_t* const digits = p;
  for (; p != end; ++p) {
    const std::uint32_t digit = static_cast<std::uint32_t>(*p) - std::uint32_t{u'0'};
    if (digit > 9) break;
    if (magnitude >= kUnchecked && magnitude > (limit - digit) / 10) return 0;
    magnitude = magnitude * 10 + digit;
  }
  if (p == digits) return 0;
  while (p != end && space(*p)) ++p;
  if (p != end) return 0;
  // Two's complement: the negated magnitude converts to the negative value.
  return static_cast<std::int64_t>(negative ? ~magnitude + 1 : magnitude);
}

}  // namespace lumgroup
