// Values kept without their keys while they stand in order: the keys made
// when the order breaks after all, or one by one when asked for.
#include <string>

#include "grouping/LargeBuffers.h"
#include "grouping/ResultSort.h"
#include "grouping/TextKeys.h"

namespace lumgroup {

void ResultKeys::MakeKeysOfKeptValues(std::size_t kept, XALUnicodeString& scratch) {
  const std::size_t count = _entries.size();
  _keysOnDemand = false;
  _rises = _falls = false;
  std::vector<bool>().swap(_runStarts);
  _madeKeys.clear();
  // Keys made from their values note no ends.
  if (!_primaryPrefixes && !_keysFromValues) ReserveLarge(_ends, count);
  for (std::size_t j = 0; j < kept; ++j) {
    KeyEntry& entry = _entries[j];
    const auto index = static_cast<std::uint32_t>(j);
    entry.info |= static_cast<std::uint32_t>(
                      AppendKeyOfKept(index, View(_valuePool, _valueEnds, index), scratch)) &
                  ~KeyEntry::kHasAttributes;
    SetFirstPrefix(index);
  }
  // Room for the keys still to come, from those made so far, so that the
  // pool rarely grows.
  if (kept > 0) {
    const double mean = static_cast<double>(_pool.size()) / static_cast<double>(kept);
    ReserveLarge(_pool, static_cast<std::size_t>(mean * 1.15 * static_cast<double>(count)) + 64);
  }
}

std::u16string_view ResultKeys::KeyOnDemand(std::uint32_t index) const {
  auto found = _madeKeys.find(index);
  if (found == _madeKeys.end())
    found = _madeKeys.emplace(index, TextKeyOf(View(_valuePool, _valueEnds, index))).first;
  return found->second;
}

}  // namespace lumgroup
