// The sorts of result entries by their packed keys: a stable radix sort, and
// the sort of text entries level by level on four or eight units of their
// keys.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "grouping/ResultSort.h"
#include "grouping/TextKeys.h"

namespace lumgroup {

// What a text entry's key becomes once the sort has put it in its place.
constexpr std::uint64_t kRunStart = 1;
constexpr std::uint64_t kInRun = 0;

// Sorts [first, last) by key, keeping the order of entries with equal keys:
// a least-significant-byte radix sort that skips the bytes all keys share,
// or, for many entries with few distinct keys, one move of each entry to
// its key's place.
void StableSortByKey(KeyEntry* first, KeyEntry* last, KeyEntries& scratch);

// Sorts the entries by their text keys as CompareTextKeys orders them, equal
// keys by index. Entries compare by cached units of their keys, packed as
// `prefixes` packs them: eight, a byte each, when every key is below U+0100,
// otherwise four; the entries' keys hold their first units already. The runs
// of equal units are sorted again on the next units, level by level. Each
// level reads the next units of every key that needs them in one walk of the
// keys by index, so the pools are never read at random. Within a run
// the entries are in index order, which the stable sort keeps for equal
// keys. Once its place is final an entry's key has served: it is set to
// kRunStart at the first position of every run of equal keys, to kInRun
// elsewhere.
// When `second` is given, it holds the second prefix of each key by index
// (the units after those of its first, packed alike), and the second level
// reads them there.
void SortTextEntries(KeyEntries& entries, const KeyPrefixes& prefixes,
                     const std::uint64_t* second = nullptr);

// Sorts entries whose keys hold the first part of what orders them, and
// `second` by index the part after it, with `ties` for the entries that both
// leave equal: a run of them, in index order, that `ties` puts in its order
// and marks. The entries that either part sets apart get kRunStart as their
// key; `ties` sets kRunStart or kInRun on the entries it is given.
// Entries that stand in order or backwards but for up to half of them are
// not sorted whole: those that keep the order stay as they are, and the
// others are sorted and merged among them.
void SortByTwoPrefixes(KeyEntries& entries, const std::uint64_t* second,
                       const std::function<void(KeyEntry*, KeyEntry*)>& ties);

}  // namespace lumgroup
