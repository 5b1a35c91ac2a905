// A result fetcher that gives a fixed list.
#include "reference/bubble/BubbleMeta.h"
#include "reference/bubble/LUMBubbleReference.h"

namespace lumref {

// Serves a result list and two numbers that the inline setters of the class store beforehand.
// PrepareResults and the fetch commands report success without touching that state, so a caller
// can run them in any order, or not at all, and still read the same results.
ResultFetcher::ResultFetcher() = default;
ResultFetcher::~ResultFetcher() = default;

ResultFetcher* ResultFetcher::Create() { return new ResultFetcher; }

const XALMetaClass* ResultFetcher::MetaObject() {
  static std::atomic<const XALMetaClass*> meta{nullptr};
  return internal::ClassMeta(meta, "LUMRefResultFetcher", XALILUMBubbleResultFetcher::MetaObject(),
                             sizeof(ResultFetcher));
}

const XALMetaClass* ResultFetcher::GetMetaObject() const { return MetaObject(); }

HRESULT ResultFetcher::GetResults(XALListValXALBaseUnknown_var& results) {
  results = _results;
  return S_OK;
}

HRESULT ResultFetcher::PrepareResults() {
  return S_OK;
}

// The flag is only reported: no fetch command here looks at it, so a blocked fetcher still answers
// S_OK to each of them.
byte ResultFetcher::IsFetchBlocked() {
  return _blocked ? 1 : 0;
}

HRESULT ResultFetcher::FetchCommand1(const short& /*value*/, int /*option*/) {
  return S_OK;
}

HRESULT ResultFetcher::FetchCommand2() {
  return S_OK;
}

HRESULT ResultFetcher::FetchCommand3(int /*option*/) {
  return S_OK;
}

HRESULT ResultFetcher::FetchCommand4(int /*option*/) {
  return S_OK;
}

HRESULT ResultFetcher::FetchCommand5(const int& /*value*/, int /*option*/) {
  return S_OK;
}

HRESULT ResultFetcher::GetFetchValue1(int& value) {
  value = _value1;
  return S_OK;
}

HRESULT ResultFetcher::GetFetchValue2(int& value) {
  value = _value2;
  return S_OK;
}

// Counted from the list at each call, so it follows SetResults: 3 after a list of three, 0 before
// the first.
HRESULT ResultFetcher::GetResultCount(int& count) {
  count = _results.Size();
  return S_OK;
}

}  // namespace lumref
