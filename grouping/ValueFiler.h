// Files result handles under their values into the records of a record
// table, for the value grouping's collect step.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "grouping/RecordTable.h"
#include "host/LUMOrvexBubble.h"

namespace lumgroup {

class ResultKeys;

/// Files results, by their sorted positions, under values into the records of
/// a table. Consecutive objects mostly share their value, so the list filed
/// last is tried first.
///
/// Given the keys of a sorted list (`runs`), and with the records past the
/// twelfth to be merged, it keeps no record for those: the table stops
/// growing at twelve, and every value after it is gathered in one tail list
/// in the order its record would have had. Sorted by key, a value can only
/// come back within its run of equal keys, so the tail records of one run
/// (the same text in different letter case) live until the run ends and are
/// then appended to the tail, first seen first.
///
/// For the order by count every value is needed with its objects: given the
/// keys, the table then keeps only the records it came with (seeded by the
/// caller), every other value goes to the tail, and the tail remembers where
/// each value's objects lie in it: every value (Segments()), or, when the
/// values past the twelfth merge, only the twelve with the most objects and
/// the first and last thirteen (Largest(), FirstSegments(), LastSegments()),
/// so that a million distinct values keep no list of a million places.
class ValueFiler {
 public:
  /// Where one value's objects lie in the tail. Its first object was filed
  /// first, so the value is that object's (SegmentLabel()).
  struct Segment {
    std::size_t begin;
    std::size_t size;
  };

  /// `runs`, when given, are the keys of the sorted list being filed (read
  /// with their values); they must outlive the filer. With `byCount` and
  /// `runs`, the tail starts right away and keeps its segments.
  ValueFiler(RecordTable& table, const ResultKeys* runs, bool mergePastTwelve,
             bool byCount = false);

  /// The list to append the positions of `value` (the value at `position`,
  /// the first of them) to; null only when a new record cannot be allocated.
  std::vector<int>* ListFor(std::u16string_view value, int position);

  /// Files the result at `position` (which has attributes), which the keys
  /// show to be a run of its own (the next position starts another), when
  /// that run can only go to the tail: it is appended there without its value
  /// being looked at. Gives false, and files nothing, otherwise.
  bool FileLoneRun(int position);
  /// FileLoneRun for every position from `first` to `last`, each a run of
  /// its own with attributes, while TakesLoneRunsUnread.
  void FileLoneRuns(int first, int last);
  /// Whether FileLoneRun takes a run of one now, without its value.
  bool TakesLoneRunsUnread() const { return _tailing && _pastTable; }

  /// Ends the last run; then the tail is complete.
  void Finish();

  /// How many values went to the tail instead of a record.
  int TailRecords() const { return _tailRecords; }
  /// The tail's positions, value after value in record order.
  std::vector<int>& Tail() { return _tail; }
  /// The first and the last value of the tail; valid while the keys live.
  std::u16string_view FirstTailLabel() const { return _firstTailLabel; }
  std::u16string_view LastTailLabel() const { return _lastTailLabel; }
  /// Each tail value's place in Tail(), in record order (only with
  /// `byCount` and without merging).
  const std::vector<Segment>& Segments() const { return _segments; }
  /// With `byCount` and merging: the twelve tail values with the most
  /// objects, the most first, equal sizes in record order.
  const std::vector<Segment>& Largest() const { return _largest; }
  /// With `byCount` and merging: the first and the last thirteen tail
  /// values, in record order.
  const std::vector<Segment>& FirstSegments() const { return _firstSegments; }
  std::vector<Segment> LastSegments() const;
  /// The value of a tail segment; valid while the keys live.
  std::u16string_view SegmentLabel(const Segment& segment) const;

 private:
  struct TailRecord {
    std::u16string_view label;
    std::vector<int> members;
  };

  std::vector<int>* Use(std::vector<int>* list, std::u16string_view label) {
    _last = list;
    _lastLabel = label;
    return list;
  }
  LegendGroup* Find(std::u16string_view value) const;
  LegendGroup* FindOrInsert(std::u16string_view value);
  /// Starts the tail before the value at `position` is filed.
  void StartTail(int position);
  /// Makes room in the tail for `more` runs of one.
  void RoomInTail(std::size_t more);
  std::vector<int>* TailListFor(std::u16string_view value);
  void EndRun();
  void Keep(const Segment& segment);
  /// Keep for the `count` segments of one object each at the tail's places
  /// from `begin` on, in that order, in one step.
  void KeepLoneRuns(std::size_t begin, std::size_t count);

  RecordTable& _table;
  const ResultKeys* _runs;
  const bool _gather;
  enum class Kept { None, All, Largest };
  const Kept _keepSegments;
  const int _recordLimit;  // records kept in the table before the tail starts
  std::vector<int>* _last = nullptr;
  std::u16string_view _lastLabel;

  bool _tailing = false;
  std::vector<std::u16string> _tableKeys;  // sorted
  std::u16string _largestTableKey;         // in the order of the sort
  bool _pastTable = false;                 // the keys have passed the largest
  bool _runOpen = false;
  bool _runInTable = false;
  std::deque<TailRecord> _run;  // stable addresses while it grows
  std::unordered_map<std::u16string_view, std::size_t> _runIndex;
  bool _runDirect = false;
  std::size_t _runDirectStart = 0;
  std::vector<int> _tail;
  std::size_t _tailRoom = 0;  // positions left when the tail started
  int _tailRecords = 0;
  std::u16string_view _firstTailLabel;
  std::u16string_view _lastTailLabel;
  std::vector<Segment> _segments;
  std::vector<Segment> _largest;
  static constexpr std::size_t kLargestSegments = 12;
  static constexpr std::size_t kEndSegments = 13;
  std::vector<Segment> _firstSegments;
  // The last thirteen in a ring; `_keptSegments` counts every one kept.
  std::array<Segment, kEndSegments> _lastSegments{};
  std::size_t _keptSegments = 0;
  // The position whose value is the last tail label, when that came from a
  // run filed by FileLoneRun (0 otherwise); read at Finish.
  int _lastTailPosition = 0;
};

}  // namespace lumgroup
