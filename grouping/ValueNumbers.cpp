// Numbered values: their limits, the change from numbered values to texts per
// result, and the counting sort by the rank of each value's key.
#include "grouping/ValueNumbers.h"

#include <numeric>
#include <utility>

#include "grouping/LargeBuffers.h"
#include "grouping/ResultSort.h"
#include "grouping/TextKeys.h"

namespace lumgroup {
namespace {

// While the values are numbered, at most this many distinct ones; past the
// few, only while they are at most half the results read.
std::size_t g_mostDistinct = 65536;
std::size_t g_fewDistinct = 4096;

}  // namespace

DistinctLimits CurrentDistinctLimits() { return {g_fewDistinct, g_mostDistinct}; }

DistinctLimitsScope::DistinctLimitsScope(std::size_t few, std::size_t most)
    : _previousFew(std::exchange(g_fewDistinct, few)),
      _previousMost(std::exchange(g_mostDistinct, most)) {}

DistinctLimitsScope::~DistinctLimitsScope() {
  g_fewDistinct = _previousFew;
  g_mostDistinct = _previousMost;
}

void ResultKeys::KeepTextsPerResult(std::size_t numbered) {
  const std::size_t count = _entries.size();
  _distinct = false;
  std::vector<char16_t> keys;
  std::vector<std::uint64_t> keyEnds;
  std::vector<char16_t> values;
  std::vector<std::uint64_t> valueEnds;
  keys.swap(_pool);
  keyEnds.swap(_ends);
  values.swap(_valuePool);
  valueEnds.swap(_valueEnds);
  // Values that stand in order (or exactly backwards) so far are kept
  // without their keys, while the order holds. Only when the values are to
  // be kept anyway: should the order break late, the keys are made while the
  // values are still there, which is no more than keeping both.
  if (_keepValues && numbered > 0) {
    _runStarts.assign(count, false);
    _runStarts[0] = true;
    _keysOnDemand = true;
    for (std::size_t j = 1; j < numbered && _keysOnDemand; ++j) {
      const auto before = static_cast<std::uint32_t>(_entries[j - 1].key);
      const auto number = static_cast<std::uint32_t>(_entries[j].key);
      _keysOnDemand =
          NoteOrder(j, before == number ? 0
                                        : CompareTextKeys(View(keys, keyEnds, before),
                                                          View(keys, keyEnds, number)));
    }
    if (!_keysOnDemand) {
      _runStarts.clear();
      _rises = _falls = false;
    }
  }
  // Room from the texts of those numbered so far (a little more than their
  // mean length for every result), so that it rarely grows: growing copies
  // the texts, and for a moment they are there twice.
  std::size_t keyUnits = 0;
  std::size_t valueUnits = 0;
  // A key made from its value takes no room (values kept without keys need
  // none of them).
  std::vector<bool> fromValue;
  if ((_keysFromValues || _primaryPrefixes) && !_keysOnDemand) fromValue.resize(keyEnds.size());
  for (std::uint32_t number = 0; number < fromValue.size(); ++number)
    fromValue[number] = KeyComesFromValue(View(values, valueEnds, number));
  for (std::size_t j = 0; j < numbered; ++j) {
    const auto number = static_cast<std::uint32_t>(_entries[j].key);
    if (fromValue.empty() || !fromValue[number]) keyUnits += View(keys, keyEnds, number).size();
    valueUnits += View(values, valueEnds, number).size();
  }
  auto room = [&](std::size_t units) {
    return static_cast<std::size_t>(static_cast<double>(units) / static_cast<double>(numbered) *
                                    1.15 * static_cast<double>(count)) +
           64;
  };
  if (_keysOnDemand) {
    ReserveLarge(_valueEnds, count);
    ReserveLarge(_valuePool, room(valueUnits));
    for (std::size_t j = 0; j < numbered; ++j) {
      KeyEntry& entry = _entries[j];
      const std::u16string_view value =
          View(values, valueEnds, static_cast<std::uint32_t>(entry.key));
      AppendText(_valuePool, _valueEnds, value);
      entry.key = 0;
    }
    return;
  }
  // Keys made from their values note no ends.
  ReserveLarge(_ends, _primaryPrefixes || _keysFromValues ? numbered : count);
  ReserveLarge(_pool, room(keyUnits));
  if (_keepValues) {
    ReserveLarge(_valueEnds, count);
    ReserveLarge(_valuePool, room(valueUnits));
  }
  for (std::size_t j = 0; j < numbered; ++j) {
    KeyEntry& entry = _entries[j];
    const auto number = static_cast<std::uint32_t>(entry.key);
    const std::u16string_view key = View(keys, keyEnds, number);
    const std::u16string_view value = View(values, valueEnds, number);
    const bool made = fromValue.empty() || !fromValue[number];
    AppendText(_pool, _ends, made ? key : std::u16string_view());
    if (_keepValues) AppendText(_valuePool, _valueEnds, value);
    // A key not written has its value's length.
    entry.info |= static_cast<std::uint32_t>(made ? key.size() : value.size()) &
                  ~KeyEntry::kHasAttributes;
    SetFirstPrefix(static_cast<std::uint32_t>(j));
  }
}

void ResultKeys::SortByValueNumbers() {
  // The distinct values' keys in order, and each number's rank among them:
  // values whose keys are equal (the same text in another letter case) share
  // a rank.
  const std::size_t distinct = _ends.size();
  std::vector<std::uint32_t> order(distinct);
  std::iota(order.begin(), order.end(), 0u);
  auto key = [this](std::uint32_t number) { return View(_pool, _ends, number); };
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return CompareTextKeys(key(a), key(b)) < 0;
  });
  std::vector<std::uint32_t> rank(distinct);
  std::uint32_t ranks = 0;
  for (std::size_t q = 0; q < distinct; ++q) {
    if (q > 0 && CompareTextKeys(key(order[q - 1]), key(order[q])) != 0) ++ranks;
    rank[order[q]] = ranks;
  }
  if (distinct > 0) ++ranks;

  // A counting sort by rank, in list order within a rank: the order of a
  // stable sort by key. Every rank has results, so each starts a run.
  const std::size_t count = _entries.size();
  std::vector<std::uint32_t> starts(static_cast<std::size_t>(ranks) + 1, 0);
  for (const KeyEntry& entry : _entries) ++starts[rank[entry.key] + 1];
  for (std::uint32_t r = 0; r < ranks; ++r) starts[r + 1] += starts[r];
  _runStarts.assign(count, false);
  for (std::uint32_t r = 0; r < ranks; ++r) _runStarts[starts[r]] = true;
  KeyEntries sorted;
  ResizeLarge(sorted, count);
  for (const KeyEntry& entry : _entries) sorted[starts[rank[entry.key]]++] = entry;
  _entries.swap(sorted);
}

}  // namespace lumgroup
