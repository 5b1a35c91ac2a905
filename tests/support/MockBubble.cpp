/*
 * Gives the gmock doubles of a bubble's group, result fetcher and query decoration working
 * defaults, backed by plain members that a test can set or read. A group stores what its setters
 * receive, and the decoration's CreateGroup builds such groups and keeps them for inspection.
 * ON_CALL sets no expectation, so a test can still add its own EXPECT_CALL or replace a default.
 */
#include "tests/support/MockBubble.h"
// (The defaults are plain lambdas: inside these classes the name Invoke is
// the component operation, not the gmock action.)

using testing::_;
using testing::Return;
using testing::ReturnRef;

namespace lumotest {

MockBubbleGroup::MockBubbleGroup() {
  ON_CALL(*this, SetTitle(_)).WillByDefault([this](const XALUnicodeString& t) {
    title = t;
    return S_OK;
  });
  ON_CALL(*this, SetObjects(_))
      .WillByDefault([this](const XALListValXALBaseUnknown_var& list) {
        objects = list;
        return S_OK;
      });
  ON_CALL(*this, SetShownObjects(_))
      .WillByDefault([this](const XALListValXALBaseUnknown_var& list) {
        shown = list;
        return S_OK;
      });
  ON_CALL(*this, GetObjects(_)).WillByDefault([this](XALListValXALBaseUnknown_var& out) {
    out = objects;
    return S_OK;
  });
}

MockBubbleGroup::~MockBubbleGroup() = default;

MockResultFetcher::MockResultFetcher() {
  // The lambdas read the members through this at call time, so a test may change results after
  // construction.
  ON_CALL(*this, GetResults(_)).WillByDefault([this](XALListValXALBaseUnknown_var& out) {
    out = results;
    return S_OK;
  });
  ON_CALL(*this, IsFetchBlocked()).WillByDefault([this] { return blocked; });
  ON_CALL(*this, GetFetchValue1(_)).WillByDefault([this](int& v) {
    v = value1;
    return S_OK;
  });
  ON_CALL(*this, GetFetchValue2(_)).WillByDefault([this](int& v) {
    v = value2;
    return S_OK;
  });
  // Counted from the list that GetResults copies, so the two defaults agree.
  ON_CALL(*this, GetResultCount(_)).WillByDefault([this](int& n) {
    n = results.Size();
    return S_OK;
  });
}

MockResultFetcher::~MockResultFetcher() = default;

MockQueryDeco::MockQueryDeco() {
  // Returns the member itself, not a copy, so callers see later changes, and the reference lasts
  // as long as the mock.
  ON_CALL(*this, GetResults()).WillByDefault(ReturnRef(results));
  ON_CALL(*this, GetExtensionClassName(_)).WillByDefault([this](XALString& name) {
    name = extensionClassName;
    return S_OK;
  });
  ON_CALL(*this, CreateGroup(_, _, _))
      .WillByDefault([this](XALILUMBubbleGroup** group, int count, const byte* flag) {
        return MakeGroup(group, count, flag);
      });
  ON_CALL(*this, GetResultFetcher(_))
      .WillByDefault([this](XALILUMBubbleResultFetcher** out) {
        if (!out) return E_FAIL;
        *out = fetcher.get();
        // Without a fetcher the caller gets null and E_FAIL; with one, it gets a reference of its
        // own to release.
        if (!*out) return E_FAIL;
        (*out)->AddRef();
        return S_OK;
      });
  // Succeeds even when there is no parent, so the caller has to check the pointer as well as the
  // status.
  ON_CALL(*this, GetParentDeco(_)).WillByDefault([this](XALILUMBubbleQueryDeco** out) {
    if (!out) return E_FAIL;
    *out = parent;
    return S_OK;
  });
  ON_CALL(*this, GetTitle(_)).WillByDefault([this](XALUnicodeString& t) {
    t = title;
    return S_OK;
  });
  ON_CALL(*this, GetCurrentAttributeCode(_)).WillByDefault([this](int& code) {
    code = attributeCode;
    return S_OK;
  });
  ON_CALL(*this, GetActiveCustomKey(_)).WillByDefault([this](XALString& key) {
    key = customKey;
    return S_OK;
  });
  ON_CALL(*this, IsGroupedByNameRange()).WillByDefault([this] {
    return groupedByNameRange;
  });
  ON_CALL(*this, GetShownObjectLimit(_)).WillByDefault([this](int& limit) {
    // A negative shownLimit leaves the caller's value as it was: a caller that preset 15 keeps 15,
    // while 0 is passed on as a real limit.
    if (shownLimit >= 0) limit = shownLimit;
    return S_OK;
  });
}

MockQueryDeco::~MockQueryDeco() = default;

HRESULT MockQueryDeco::MakeGroup(XALILUMBubbleGroup** group, int /*count*/, const byte* flag) {
  if (!group) return E_FAIL;
  *group = nullptr;
  // The group's creation reference goes to the handle kept here; the caller
  // gets one more.
  // A failed allocation is an outcome the code under test must survive,
  // not a fault of the test: no test failure here.
  auto made = XALVar<MockBubbleGroup>::Adopt(new testing::NiceMock<MockBubbleGroup>());
  if (!made) return E_FAIL;
  createdGroups.push_back(made);
  // Records -1 for a null flag pointer. Pushed together with the group, so the same index in both
  // vectors means the same call.
  createdFlags.push_back(flag ? *flag : -1);
  *group = XALVar<XALILUMBubbleGroup>(made).Detach();
  return S_OK;
}

}  // namespace lumotest
