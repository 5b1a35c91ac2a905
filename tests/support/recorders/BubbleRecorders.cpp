/*
 * Subclasses the reference bubble objects so that calls are tallied or logged before the base
 * class does the real work; a call that fails there is therefore recorded too. Decoration and
 * fetcher records live in each object, while attribute reads and view notifications are counted
 * program-wide and carry over until they are reset. View notifications reach one counting
 * observer, which passes them on to the observer a test has set.
 */
#include "tests/support/recorders/BubbleRecorders.h"

#include <atomic>

namespace lumotest {

namespace {

/// A group that counts itself down in the count it shares with the
/// decoration that made it.
class CountedGroup : public lumref::BubbleGroup {
 public:
  CountedGroup(int count, byte flag, std::shared_ptr<int> live)
      : BubbleGroup(count, flag), _live(std::move(live)) {
    ++*_live;
  }

 protected:
  ~CountedGroup() override { --*_live; }

 private:
  // Shared ownership keeps the counter valid for a group that outlives its decoration.
  std::shared_ptr<int> _live;
};

std::atomic<std::int64_t> g_attributeReads{0};

/// The bubble view's observer while counting: counts, then passes the call on.
class CountingObserver : public lumref::ViewObserver {
 public:
  // The count goes up first, so the next observer already sees this refresh in RefreshCount.
  void OnRefresh(XALILUMBubbleQueryDeco* deco) override {
    ++refreshes;
    if (next) next->OnRefresh(deco);
  }
  void OnBringToFront(XALILUMBubbleQueryDeco* deco) override {
    ++bringsToFront;
    if (next) next->OnBringToFront(deco);
  }
  int refreshes = 0;
  int bringsToFront = 0;
  // Borrowed, and null when no other observer listens; it must be cleared before that observer is
  // destroyed.
  lumref::ViewObserver* next = nullptr;
};

/// Installed on first use, for the rest of the program.
CountingObserver& Counting() {
  static CountingObserver observer;
  // The comma expression turns the call into a bool initializer, which the language runs once, on
  // the first pass through here.
  static const bool installed = (lumref::SetViewObserver(&observer), true);
  static_cast<void>(installed);
  return observer;
}

}  // namespace

RecordingDeco::RecordingDeco() : _liveGroups(std::make_shared<int>(0)) {}
RecordingDeco::~RecordingDeco() = default;

RecordingDeco* RecordingDeco::Create() { return new RecordingDeco; }

HRESULT RecordingDeco::PrepareResults() {
  ++_prepares;
  return QueryDeco::PrepareResults();
}

// A refusal does not reach the base class: no group is made, the live count stays put, and the
// caller's pointer is nulled so that it holds no stale value.
HRESULT RecordingDeco::CreateGroup(XALILUMBubbleGroup** group, int count, const byte* flag) {
  if (_refuseGroups) {
    if (group) *group = nullptr;
    return E_FAIL;
  }
  return QueryDeco::CreateGroup(group, count, flag);
}

HRESULT RecordingDeco::SetModified(int modified) {
  ++_modified;
  _lastModified = modified;
  return QueryDeco::SetModified(modified);
}

HRESULT RecordingDeco::UpdateContents() {
  ++_updates;
  return QueryDeco::UpdateContents();
}

HRESULT RecordingDeco::LegendStateChanged() {
  ++_legendChanges;
  return QueryDeco::LegendStateChanged();
}

// Adopt takes over the creation reference, so the group leaves the live count when its last
// reference goes.
XALVar<lumref::BubbleGroup> RecordingDeco::NewGroup(int count, byte flag) {
  return XALVar<lumref::BubbleGroup>::Adopt(new CountedGroup(count, flag, _liveGroups));
}

RecordingFetcher::RecordingFetcher() = default;
RecordingFetcher::~RecordingFetcher() = default;

RecordingFetcher* RecordingFetcher::Create() { return new RecordingFetcher; }

HRESULT RecordingFetcher::GetResults(XALListValXALBaseUnknown_var& results) {
  _calls.emplace_back("GetResults");
  return ResultFetcher::GetResults(results);
}

HRESULT RecordingFetcher::PrepareResults() {
  _calls.emplace_back("PrepareResults");
  return ResultFetcher::PrepareResults();
}

byte RecordingFetcher::IsFetchBlocked() {
  _calls.emplace_back("IsFetchBlocked");
  return ResultFetcher::IsFetchBlocked();
}

// The arguments become part of the entry: value 3 with option 0 logs FetchCommand1(3,0), without a
// space, and a test has to match that text exactly.
HRESULT RecordingFetcher::FetchCommand1(const short& value, int option) {
  _calls.push_back("FetchCommand1(" + std::to_string(value) + "," + std::to_string(option) + ")");
  return ResultFetcher::FetchCommand1(value, option);
}

HRESULT RecordingFetcher::FetchCommand2() {
  _calls.emplace_back("FetchCommand2");
  return ResultFetcher::FetchCommand2();
}

HRESULT RecordingFetcher::FetchCommand3(int option) {
  _calls.push_back("FetchCommand3(" + std::to_string(option) + ")");
  return ResultFetcher::FetchCommand3(option);
}

HRESULT RecordingFetcher::FetchCommand4(int option) {
  _calls.push_back("FetchCommand4(" + std::to_string(option) + ")");
  return ResultFetcher::FetchCommand4(option);
}

HRESULT RecordingFetcher::FetchCommand5(const int& value, int option) {
  _calls.push_back("FetchCommand5(" + std::to_string(value) + "," + std::to_string(option) + ")");
  return ResultFetcher::FetchCommand5(value, option);
}

HRESULT RecordingFetcher::GetFetchValue1(int& value) {
  _calls.emplace_back("GetFetchValue1");
  return ResultFetcher::GetFetchValue1(value);
}

HRESULT RecordingFetcher::GetFetchValue2(int& value) {
  _calls.emplace_back("GetFetchValue2");
  return ResultFetcher::GetFetchValue2(value);
}

HRESULT RecordingFetcher::GetResultCount(int& count) {
  _calls.emplace_back("GetResultCount");
  return ResultFetcher::GetResultCount(count);
}

CountedResultObject::CountedResultObject() = default;
CountedResultObject::~CountedResultObject() = default;

CountedResultObject* CountedResultObject::Create() { return new CountedResultObject; }

// Reads through Attribute, as Names does for these objects, bypass this override and leave the
// count alone.
HRESULT CountedResultObject::GetAttributeValue(const XALString& name, XALUnicodeString& text) {
  g_attributeReads.fetch_add(1, std::memory_order_relaxed);
  return ResultObject::GetAttributeValue(name, text);
}

std::int64_t ResultReads() { return g_attributeReads.load(std::memory_order_relaxed); }

void ResetResultReads() { g_attributeReads.store(0, std::memory_order_relaxed); }

int RefreshCount() { return Counting().refreshes; }

int BringToFrontCount() { return Counting().bringsToFront; }

// Leaves the chained observer in place. A first call also installs the counting observer, so
// earlier refreshes go uncounted.
void ResetViewCounters() {
  CountingObserver& counting = Counting();
  counting.refreshes = 0;
  counting.bringsToFront = 0;
}

// Replaces just the chained observer. Calling lumref::SetViewObserver directly would bypass this
// chain, and Counting does not install its observer a second time.
void SetViewObserver(lumref::ViewObserver* observer) { Counting().next = observer; }

}  // namespace lumotest
