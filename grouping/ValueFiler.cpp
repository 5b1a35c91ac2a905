// Files result handles under their values into the records of a record
// table, for the value grouping's collect step.
#include "grouping/ValueFiler.h"

#include <algorithm>
#include <utility>

#include "grouping/LargeBuffers.h"
#include "grouping/ResultSort.h"

namespace lumgroup {

ValueFiler::ValueFiler(RecordTable& table, const ResultKeys* runs, bool mergePastTwelve,
                       bool byCount)
    : _table(table),
      _runs(runs),
      _gather(runs && (mergePastTwelve || byCount)),
      _keepSegments(!runs || !byCount ? Kept::None
                    : mergePastTwelve  ? Kept::Largest
                                       : Kept::All),
      _recordLimit(runs && byCount ? table.Size() : 12) {
  if (_gather && _table.Size() >= _recordLimit) StartTail(1);
}

std::vector<int>* ValueFiler::ListFor(std::u16string_view value, int position) {
  // Positions come in ascending order, and those skipped (null handles) lie
  // inside a run: a run ends exactly where the sort saw a new key, and a new
  // key is a new value.
  const bool newKey = _runs && _runs->StartsRun(position);
  if (_last && !newKey && _lastLabel == value) return _last;
  if (_tailing) {
    if (!_runOpen || newKey) {
      EndRun();
      _runOpen = true;
      // Keys only rise: once past the table's largest, no run is in it, and
      // no key needs to be read.
      _runInTable = false;
      if (!_pastTable) {
        const std::u16string_view key = _runs->TextKey(position);
        _runInTable =
            std::binary_search(_tableKeys.begin(), _tableKeys.end(), key,
                               [](std::u16string_view a, std::u16string_view b) { return a < b; });
        _pastTable = _tableKeys.empty() || CompareTextKeys(key, _largestTableKey) > 0;
      }
    }
    if (_runInTable) {
      if (LegendGroup* record = Find(value)) return Use(&record->Members(), record->Label().Std());
    }
    return TailListFor(value);
  }
  LegendGroup* record = FindOrInsert(value);
  if (!record) return nullptr;
  std::vector<int>* list = Use(&record->Members(), record->Label().Std());
  if (_gather && _table.Size() >= _recordLimit) StartTail(position + 1);
  return list;
}

bool ValueFiler::FileLoneRun(int position) {
  // Past the table's largest key no run finds a record, and a run of one
  // result is one tail record. Only a run that ListFor filed can tell that
  // the keys are past the table, so the tail's first label is always known.
  if (!_tailing || !_pastTable || !_runs->StartsRun(position)) return false;
  FileLoneRuns(position, position);
  return true;
}

void ValueFiler::FileLoneRuns(int first, int last) {
  EndRun();
  const auto count = static_cast<std::size_t>(last - first + 1);
  _lastTailPosition = last;
  _tailRecords += static_cast<int>(count);
  RoomInTail(count);
  const std::size_t begin = _tail.size();
  for (int position = first; position <= last; ++position) _tail.push_back(position);
  // For the count order, each value's place in the tail.
  if (_keepSegments != Kept::None) KeepLoneRuns(begin, count);
  _last = nullptr;
}

void ValueFiler::RoomInTail(std::size_t more) {
  // Runs of one, many of them: past a first stretch, the tail gets room for
  // every position left at once, instead of growing step by step, each step
  // a copy into fresh memory.
  constexpr std::size_t kStepsUpTo = std::size_t{1} << 16;
  const std::size_t needed = _tail.size() + more;
  if (needed <= _tail.capacity() || needed <= kStepsUpTo) return;
  _tail.reserve(std::max(needed, _tailRoom));
  AdviseLargePages(_tail.data(), _tail.capacity() * sizeof(int));
}

void ValueFiler::Finish() {
  EndRun();
  if (_lastTailPosition != 0) _lastTailLabel = _runs->Value(_lastTailPosition);
}

LegendGroup* ValueFiler::Find(std::u16string_view value) const {
  const LegendGroup probe(XALUnicodeString(value.data(), static_cast<int>(value.size())));
  return _table.Locate(probe);
}

LegendGroup* ValueFiler::FindOrInsert(std::u16string_view value) {
  std::unique_ptr<LegendGroup> fresh =
      LegendGroup::Make(XALUnicodeString(value.data(), static_cast<int>(value.size())));
  if (!fresh) return nullptr;
  if (LegendGroup* found = _table.Locate(*fresh)) return found;
  return _table.Insert(std::move(fresh));
}

// From here on new values go to the tail. Only a run whose key is that of a
// record in the table can still find values there.
void ValueFiler::StartTail(int position) {
  _tailing = true;
  _tailRoom = static_cast<std::size_t>(std::max(0, _runs->Size() - position + 1));
  for (int p = 0; p < _table.Size(); ++p)
    _tableKeys.push_back(_runs->TextKeyOf(_table.Get(p)->Label().Std()));
  std::sort(_tableKeys.begin(), _tableKeys.end());
  for (const std::u16string& key : _tableKeys)
    if (CompareTextKeys(key, _largestTableKey) > 0) _largestTableKey = key;
}

std::vector<int>* ValueFiler::TailListFor(std::u16string_view value) {
  if (_run.empty()) {
    // While a run has one value, its objects go straight to the tail.
    _run.push_back({value, {}});
    _runDirect = true;
    _runDirectStart = _tail.size();
    return Use(&_tail, value);
  }
  std::size_t i = 0;
  if (_runIndex.empty()) {
    while (i < _run.size() && _run[i].label != value) ++i;
  } else {
    auto found = _runIndex.find(value);
    i = found == _runIndex.end() ? _run.size() : found->second;
  }
  if (i < _run.size()) {
    if (i == 0 && _runDirect) return Use(&_tail, value);
    return Use(&_run[i].members, value);
  }
  if (_runDirect) {
    // A second value in the run: the first one's objects get a list.
    std::vector<int>& first = _run.front().members;
    first.assign(_tail.begin() + static_cast<std::ptrdiff_t>(_runDirectStart), _tail.end());
    _tail.resize(_runDirectStart);
    _runDirect = false;
  }
  _run.push_back({value, {}});
  if (_run.size() > 8) {
    if (_runIndex.empty())
      for (std::size_t k = 0; k < _run.size(); ++k) _runIndex.emplace(_run[k].label, k);
    else
      _runIndex.emplace(value, _run.size() - 1);
  }
  return Use(&_run.back().members, value);
}

void ValueFiler::EndRun() {
  if (_run.empty()) return;
  if (_runDirect) {
    if (_keepSegments != Kept::None)
      Keep({_runDirectStart, _tail.size() - _runDirectStart});
  } else {
    for (const TailRecord& record : _run) {
      if (_keepSegments != Kept::None)
        Keep({_tail.size(), record.members.size()});
      _tail.insert(_tail.end(), record.members.begin(), record.members.end());
    }
  }
  if (_tailRecords == 0) _firstTailLabel = _run.front().label;
  _lastTailLabel = _run.back().label;
  _lastTailPosition = 0;
  _tailRecords += static_cast<int>(_run.size());
  _run.clear();
  _runIndex.clear();
  _runDirect = false;
  _last = nullptr;
}

std::u16string_view ValueFiler::SegmentLabel(const Segment& segment) const {
  return _runs->Value(_tail[segment.begin]);
}

std::vector<ValueFiler::Segment> ValueFiler::LastSegments() const {
  const std::size_t count = std::min(_keptSegments, kEndSegments);
  std::vector<Segment> last;
  last.reserve(count);
  for (std::size_t k = _keptSegments - count; k < _keptSegments; ++k)
    last.push_back(_lastSegments[k % kEndSegments]);
  return last;
}

void ValueFiler::KeepLoneRuns(std::size_t begin, std::size_t count) {
  if (_keepSegments == Kept::All) {
    for (std::size_t k = 0; k < count; ++k) _segments.push_back({begin + k, 1});
    return;
  }
  for (std::size_t k = 0; k < count && _firstSegments.size() < kEndSegments; ++k)
    _firstSegments.push_back({begin + k, 1});
  // Only the last thirteen stay in the ring, each where Keep would put it.
  for (std::size_t k = count - std::min(count, kEndSegments); k < count; ++k)
    _lastSegments[(_keptSegments + k) % kEndSegments] = {begin + k, 1};
  _keptSegments += count;
  // A segment of one object goes after every one kept, all of them at least
  // as large: while there is room among the twelve largest, the first ones.
  for (std::size_t k = 0; k < count && _largest.size() < kLargestSegments; ++k)
    _largest.push_back({begin + k, 1});
}

void ValueFiler::Keep(const Segment& segment) {
  if (_keepSegments == Kept::All) {
    _segments.push_back(segment);
    return;
  }
  if (_firstSegments.size() < kEndSegments) _firstSegments.push_back(segment);
  _lastSegments[_keptSegments++ % kEndSegments] = segment;
  // The twelve largest so far; a later value as large as the smallest of
  // them stays out (equal sizes keep record order).
  if (_largest.size() == kLargestSegments && _largest.back().size >= segment.size) return;
  const auto at = std::upper_bound(
      _largest.begin(), _largest.end(), segment.size,
      [](std::size_t size, const Segment& kept) { return size > kept.size; });
  _largest.insert(at, segment);
  if (_largest.size() > kLargestSegments) _largest.pop_back();
}

}  // namespace lumgroup
