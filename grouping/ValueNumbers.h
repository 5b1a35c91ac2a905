// Numbered values: while the results have few distinct values, each value is
// kept once and numbered, found again by its text's hash.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace lumgroup {

// A hash of a text, eight bytes at a time.
inline std::uint64_t HashText(std::u16string_view text) {
  std::uint64_t hash = 0x9E3779B97F4A7C15u ^ text.size();
  const char16_t* units = text.data();
  std::size_t left = text.size();
  for (; left >= 4; left -= 4, units += 4) {
    std::uint64_t chunk;
    std::memcpy(&chunk, units, sizeof chunk);
    hash = (hash ^ chunk) * 0xFF51AFD7ED558CCDu;
    hash ^= hash >> 32;
  }
  std::uint64_t tail = 0;
  if (left > 0) std::memcpy(&tail, units, left * sizeof(char16_t));
  hash = (hash ^ tail) * 0xC4CEB9FE1A85EC53u;
  return hash ^ (hash >> 29);
}

// The numbers of the distinct values read so far, found by their texts: an
// open-addressing table of (tag, number + 1), the tag being the high half of
// the text's hash, which also picks the first slot tried; the texts
// themselves are in the keys' value pool.
class DistinctValues {
 public:
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};

  // The number of `value` (whose hash is `hash`), or kNone; `text(n)` gives
  // the text of number n.
  template <class TextOf>
  std::uint32_t Find(std::u16string_view value, std::uint64_t hash, TextOf&& text) const {
    if (_slots.empty()) return kNone;
    const std::uint32_t tag = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t i = tag & _mask;; i = (i + 1) & _mask) {
      const std::uint64_t slot = _slots[i];
      if (slot == 0) return kNone;
      const std::uint32_t number = static_cast<std::uint32_t>(slot) - 1;
      if (static_cast<std::uint32_t>(slot >> 32) == tag && text(number) == value) return number;
    }
  }
  // Files `number` under `hash`.
  void Insert(std::uint64_t hash, std::uint32_t number) {
    if (2 * (_count + 1) > _slots.size()) Grow();
    Place((hash & 0xFFFFFFFF00000000u) | (std::uint64_t{number} + 1));
    ++_count;
  }

 private:
  void Place(std::uint64_t slot) {
    std::size_t i = static_cast<std::size_t>(slot >> 32) & _mask;
    while (_slots[i] != 0) i = (i + 1) & _mask;
    _slots[i] = slot;
  }
  void Grow() {
    std::vector<std::uint64_t> old(std::max<std::size_t>(1024, 2 * _slots.size()), 0);
    old.swap(_slots);
    _mask = _slots.size() - 1;
    for (const std::uint64_t slot : old)
      if (slot != 0) Place(slot);
  }
  std::vector<std::uint64_t> _slots;
  std::size_t _mask = 0;
  std::size_t _count = 0;
};

/// While the values are numbered, at most `most` distinct ones; past the
/// `few`, only while they are at most half the results read. DistinctLimitsScope
/// changes them.
struct DistinctLimits {
  std::size_t few;
  std::size_t most;
};
DistinctLimits CurrentDistinctLimits();

}  // namespace lumgroup
