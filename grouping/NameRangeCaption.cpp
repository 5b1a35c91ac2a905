// The caption and name-range flag that a name-range grouping writes into a
// decoration, and what the decoration had before them.
#include "grouping/NameRangeCaption.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace lumgroup {
namespace {

// The longest caption from before that is given back, in UTF-16 units; a
// longer one is not kept, and the name ranges' caption stays.
constexpr std::size_t kMaxCaption = 256;

// What one decoration had before a name-range grouping wrote its caption.
// The texts are kept in place, so that a record of a decoration that has died
// holds no memory of its own.
struct Record {
  const XALILUMBubbleQueryDeco* deco = nullptr;  // no reference; null when free
  std::uint64_t written = 0;                     // when, for the oldest to go first
  std::uint64_t captionHash = 0;                 // of what the grouping wrote
  std::size_t captionLength = 0;
  std::array<char16_t, kMaxCaption> before{};
  std::size_t beforeLength = 0;
  byte flagBefore = 0;
};

// FNV-1a of the caption's UTF-16 units.
std::uint64_t Hash(const XALUnicodeString& text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (char16_t unit : text.Std()) {
    hash ^= static_cast<std::uint64_t>(unit);
    hash *= 1099511628211ull;
  }
  return hash;
}

// Whether `record` holds what the name-range grouping wrote as `title`.
bool Wrote(const Record& record, const XALUnicodeString& title) {
  return record.captionLength == title.Std().size() && record.captionHash == Hash(title);
}

// Decorations that show name ranges at the same time. Like the sort context,
// this is module-wide and used on the host's user-interface thread only.
constexpr int kRecords = 16;
std::array<Record, kRecords>& Records() {
  static std::array<Record, kRecords> records;
  return records;
}
std::uint64_t writes = 0;

}  // namespace

NameRangeCaption::NameRangeCaption(XALILUMBubbleQueryDeco& deco) : _deco(deco) {
  std::array<Record, kRecords>& records = Records();
  for (int i = 0; i < kRecords; ++i)
    if (records[static_cast<std::size_t>(i)].deco == &deco) _slot = i;
  XALUnicodeString title;
  _deco.GetTitle(title);
  const byte flag = _deco.IsGroupedByNameRange();
  if (_slot >= 0) {
    const Record& record = records[static_cast<std::size_t>(_slot)];
    _showing = flag == 1 && Wrote(record, title);
    if (_showing) {
      _before = XALUnicodeString(record.before.data(), record.beforeLength);
      _flagBefore = record.flagBefore;
    }
  }
  if (!_showing) {
    // What the decoration shows now is what a name-range grouping replaces.
    _before = std::move(title);
    _flagBefore = flag;
  }
}

void NameRangeCaption::Show(XALUnicodeString caption) {
  _caption = std::move(caption);
  _show = true;
}

void NameRangeCaption::Apply() {
  std::array<Record, kRecords>& records = Records();
  if (!_show) {
    if (_slot < 0) return;
    Record& record = records[static_cast<std::size_t>(_slot)];
    if (_showing) {
      _deco.SetTitle(_before);
      _deco.SetGroupedByNameRange(_flagBefore);
    }
    record.deco = nullptr;
    return;
  }
  int slot = _slot;
  for (int i = 0; slot < 0 && i < kRecords; ++i)
    if (!records[static_cast<std::size_t>(i)].deco) slot = i;
  if (slot < 0) {
    // Every record in use: the oldest decoration's caption is no longer given
    // back.
    slot = 0;
    for (int i = 1; i < kRecords; ++i)
      if (records[static_cast<std::size_t>(i)].written <
          records[static_cast<std::size_t>(slot)].written)
        slot = i;
  }
  Record& record = records[static_cast<std::size_t>(slot)];
  const std::u16string& before = _before.Std();
  if (before.size() <= kMaxCaption) {
    record.deco = &_deco;
    record.written = ++writes;
    record.captionHash = Hash(_caption);
    record.captionLength = _caption.Std().size();
    std::copy(before.begin(), before.end(), record.before.begin());
    record.beforeLength = before.size();
    record.flagBefore = _flagBefore;
  } else {
    // Too long to keep: nothing is given back for this decoration.
    record.deco = nullptr;
  }
  _deco.SetTitle(_caption);
  const byte grouped = 1;
  _deco.SetGroupedByNameRange(grouped);
}

}  // namespace lumgroup
