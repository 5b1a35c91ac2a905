// A result fetcher that gives a fixed list and records each call it gets.
#include <string>

#include "reference/bubble/BubbleMeta.h"
#include "reference/bubble/LUMBubbleReference.h"

namespace lumref {

// Each interface method first adds one line of text to _calls and then answers, so the log keeps
// the order in which the calls arrived. Calls with arguments are logged with their values, the
// others by bare name. The answers come from members that the logging methods only read. The
// numbered commands do nothing beyond their log entry and report success.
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
  _calls.emplace_back("GetResults");
  results = _results;
  return S_OK;
}

HRESULT ResultFetcher::PrepareResults() {
  _calls.emplace_back("PrepareResults");
  return S_OK;
}

byte ResultFetcher::IsFetchBlocked() {
  _calls.emplace_back("IsFetchBlocked");
  // Whatever _blocked holds, the caller gets exactly 1 or 0.
  return _blocked ? 1 : 0;
}

HRESULT ResultFetcher::FetchCommand1(const short& value, int option) {
  // With value 3 and option 1 the entry reads "FetchCommand1(3,1)", without a space after the
  // comma; a text compared with the log must match that form.
  _calls.push_back("FetchCommand1(" + std::to_string(value) + "," + std::to_string(option) + ")");
  return S_OK;
}

HRESULT ResultFetcher::FetchCommand2() {
  _calls.emplace_back("FetchCommand2");
  return S_OK;
}

HRESULT ResultFetcher::FetchCommand3(int option) {
  _calls.push_back("FetchCommand3(" + std::to_string(option) + ")");
  return S_OK;
}

HRESULT ResultFetcher::FetchCommand4(int option) {
  _calls.push_back("FetchCommand4(" + std::to_string(option) + ")");
  return S_OK;
}

HRESULT ResultFetcher::FetchCommand5(const int& value, int option) {
  _calls.push_back("FetchCommand5(" + std::to_string(value) + "," + std::to_string(option) + ")");
  return S_OK;
}

HRESULT ResultFetcher::GetFetchValue1(int& value) {
  _calls.emplace_back("GetFetchValue1");
  value = _value1;
  return S_OK;
}

HRESULT ResultFetcher::GetFetchValue2(int& value) {
  _calls.emplace_back("GetFetchValue2");
  value = _value2;
  return S_OK;
}

HRESULT ResultFetcher::GetResultCount(int& count) {
  _calls.emplace_back("GetResultCount");
  // Counted from the list that GetResults hands out, so the two agree, and read directly so that
  // the log gets one entry rather than two.
  count = _results.Size();
  return S_OK;
}

}  // namespace lumref
