// What the tests, the fuzz targets and the benchmarks observe of the
// reference bubble, kept out of the shipped library: a decoration that counts
// the calls it gets and the groups it made that are still alive, a fetcher
// that records its commands, result objects that count their attribute reads,
// and the counts of the bubble view's refreshes and bring-to-fronts.
//
// Each recorder is a subclass of the reference class it observes and does
// what that class does; only the counting is added.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "reference/bubble/LUMBubbleReference.h"

namespace lumotest {

/// A query decoration that counts its calls. CreateGroup makes groups that
/// count themselves down when they die, and can be told to refuse.
class RecordingDeco : public lumref::QueryDeco {
 public:
  RecordingDeco();
  /// A new decoration with its creation reference (null when allocation fails).
  static RecordingDeco* Create();

  HRESULT PrepareResults() override;
  HRESULT CreateGroup(XALILUMBubbleGroup** group, int count, const byte* flag) override;
  HRESULT SetModified(int modified) override;
  HRESULT UpdateContents() override;
  HRESULT LegendStateChanged() override;

  /// Refuse to make groups (CreateGroup then gives null and E_FAIL).
  void SetRefuseGroups(bool refuse) { _refuseGroups = refuse; }

  /// Calls of PrepareResults.
  int PrepareCount() const { return _prepares; }
  /// Calls of SetModified, and the value of the last one (0 before any).
  int ModifiedCount() const { return _modified; }
  int LastModifiedValue() const { return _lastModified; }
  int UpdateCount() const { return _updates; }
  int LegendStateChangeCount() const { return _legendChanges; }
  /// Groups made by CreateGroup that are still alive.
  int CreatedGroupCount() const { return *_liveGroups; }

 protected:
  XALVar<lumref::BubbleGroup> NewGroup(int count, byte flag) override;
  ~RecordingDeco() override;

 private:
  bool _refuseGroups = false;
  int _prepares = 0;
  int _modified = 0;
  int _lastModified = 0;
  int _updates = 0;
  int _legendChanges = 0;
  /// Shared with the groups made here, which may outlive the decoration.
  std::shared_ptr<int> _liveGroups;
};

/// A result fetcher that records the calls it receives ("FetchCommand1(1,0)",
/// "GetFetchValue1", ...).
class RecordingFetcher : public lumref::ResultFetcher {
 public:
  RecordingFetcher();
  /// A new fetcher with its creation reference (null when allocation fails).
  static RecordingFetcher* Create();

  HRESULT GetResults(XALListValXALBaseUnknown_var& results) override;
  HRESULT PrepareResults() override;
  byte IsFetchBlocked() override;
  HRESULT FetchCommand1(const short& value, int option) override;
  HRESULT FetchCommand2() override;
  HRESULT FetchCommand3(int option) override;
  HRESULT FetchCommand4(int option) override;
  HRESULT FetchCommand5(const int& value, int option) override;
  HRESULT GetFetchValue1(int& value) override;
  HRESULT GetFetchValue2(int& value) override;
  HRESULT GetResultCount(int& count) override;

  const std::vector<std::string>& Calls() const { return _calls; }
  void ClearCalls() { _calls.clear(); }

 protected:
  ~RecordingFetcher() override;

 private:
  std::vector<std::string> _calls;
};

/// A result object whose attribute reads through GetAttributeValue are
/// counted (ResultReads).
class CountedResultObject : public lumref::ResultObject {
 public:
  CountedResultObject();
  /// A new object with its creation reference (null when allocation fails).
  static CountedResultObject* Create();

  HRESULT GetAttributeValue(const XALString& name, XALUnicodeString& text) override;

 protected:
  ~CountedResultObject() override;
};

/// Attribute reads through GetAttributeValue by every CountedResultObject.
std::int64_t ResultReads();
void ResetResultReads();

/// Refreshes and bring-to-fronts of the bubble view since the last
/// ResetViewCounters, as the view's observer is told of them (a refresh whose
/// drawing runs out of memory is not told). Counting starts at the first call
/// of any of these functions; the tests' main makes it at its start.
int RefreshCount();
int BringToFrontCount();
void ResetViewCounters();
/// The observer the counting passes each refresh and bring-to-front on to
/// (null: none); it is borrowed. Use this, not lumref::SetViewObserver, so
/// that the counts go on.
void SetViewObserver(lumref::ViewObserver* observer);

}  // namespace lumotest
