// GoogleMock doubles of the bubble library's interfaces and of the bubble
// view's observer.
//
// The mocks are components: make them with MakeNiceMock / MakeStrictMock /
// MakeMock (XALBaseUnknown::operator new) and let the handle release them.
// Each answers QueryInterface for its own interface by derivation.
//
// Every getter has a default action that reads a public member, so a
// NiceMock behaves like a plain bubble object until a test sets an
// expectation of its own:
//   MockQueryDeco      results, fetcher, parent, extensionClassName, title,
//                      attributeCode (-1), customKey, groupedByNameRange,
//                      shownLimit (negative: leave the caller's preset);
//                      CreateGroup makes a NiceMock<MockBubbleGroup>, keeps
//                      a handle to it in `createdGroups` and gives one
//                      reference to the caller.
//   MockBubbleGroup    records title, objects and shown objects, and
//                      GetObjects gives back the objects.
//   MockResultFetcher  results, blocked, value1, value2; GetResultCount gives
//                      results.Size().
#pragma once

#include <gmock/gmock.h>

#include <type_traits>
#include <vector>

#include "host/LUMOrvexBubble.h"
#include "host/XALVar.h"
#include "reference/bubble/LUMBubbleReference.h"
#include "tests/support/recorders/BubbleRecorders.h"

namespace lumotest {

class MockBubbleGroup : public XALILUMBubbleGroup {
 public:
  MockBubbleGroup();
  const XALMetaClass* GetMetaObject() const override { return XALILUMBubbleGroup::MetaObject(); }

  MOCK_METHOD(HRESULT, SetTitle, (const XALUnicodeString& title), (override));
  MOCK_METHOD(HRESULT, SetShownObjects, (const XALListValXALBaseUnknown_var& objects),
              (override));
  MOCK_METHOD(HRESULT, SetObjects, (const XALListValXALBaseUnknown_var& objects), (override));
  MOCK_METHOD(HRESULT, GetObjects, (XALListValXALBaseUnknown_var & objects), (override));

  // What the default actions recorded.
  XALUnicodeString title;
  XALListValXALBaseUnknown_var objects;
  XALListValXALBaseUnknown_var shown;

 protected:
  ~MockBubbleGroup() override;
};

class MockResultFetcher : public XALILUMBubbleResultFetcher {
 public:
  MockResultFetcher();
  const XALMetaClass* GetMetaObject() const override {
    return XALILUMBubbleResultFetcher::MetaObject();
  }

  MOCK_METHOD(HRESULT, GetResults, (XALListValXALBaseUnknown_var & results), (override));
  MOCK_METHOD(HRESULT, PrepareResults, (), (override));
  MOCK_METHOD(byte, IsFetchBlocked, (), (override));
  MOCK_METHOD(HRESULT, FetchCommand1, (const short& value, int option), (override));
  MOCK_METHOD(HRESULT, FetchCommand2, (), (override));
  MOCK_METHOD(HRESULT, FetchCommand3, (int option), (override));
  MOCK_METHOD(HRESULT, FetchCommand4, (int option), (override));
  MOCK_METHOD(HRESULT, FetchCommand5, (const int& value, int option), (override));
  MOCK_METHOD(HRESULT, GetFetchValue1, (int& value), (override));
  MOCK_METHOD(HRESULT, GetFetchValue2, (int& value), (override));
  MOCK_METHOD(HRESULT, GetResultCount, (int& count), (override));

  // Read by the default actions.
  XALListValXALBaseUnknown_var results;
  byte blocked = 0;
  int value1 = 0;
  int value2 = 0;

 protected:
  ~MockResultFetcher() override;
};

class MockQueryDeco : public XALILUMBubbleQueryDeco {
 public:
  MockQueryDeco();
  const XALMetaClass* GetMetaObject() const override {
    return XALILUMBubbleQueryDeco::MetaObject();
  }

  MOCK_METHOD(HRESULT, GetExtensionClassName, (XALString & className), (override));
  MOCK_METHOD(HRESULT, PrepareResults, (), (override));
  MOCK_METHOD(const XALListValXALBaseUnknown_var&, GetResults, (), (override));
  MOCK_METHOD(HRESULT, SetShownObjects, (const XALListValXALBaseUnknown_var& objects),
              (override));
  MOCK_METHOD(HRESULT, SetGroups, (const XALListValXALBaseUnknown_var& groups), (override));
  MOCK_METHOD(HRESULT, ClearGroups, (), (override));
  MOCK_METHOD(HRESULT, CreateGroup, (XALILUMBubbleGroup * *group, int count, const byte* flag),
              (override));
  MOCK_METHOD(HRESULT, GetResultFetcher, (XALILUMBubbleResultFetcher * *fetcher), (override));
  MOCK_METHOD(HRESULT, SetModified, (int modified), (override));
  MOCK_METHOD(HRESULT, UpdateContents, (), (override));
  MOCK_METHOD(HRESULT, GetParentDeco, (XALILUMBubbleQueryDeco * *parent), (override));
  MOCK_METHOD(HRESULT, SetTitle, (const XALUnicodeString& title), (override));
  MOCK_METHOD(HRESULT, GetTitle, (XALUnicodeString & title), (override));
  MOCK_METHOD(HRESULT, SetCurrentAttributeCode, (int code), (override));
  MOCK_METHOD(HRESULT, GetCurrentAttributeCode, (int& code), (override));
  MOCK_METHOD(HRESULT, LegendStateChanged, (), (override));
  MOCK_METHOD(HRESULT, SetActiveCustomKey, (const XALString& key), (override));
  MOCK_METHOD(HRESULT, GetActiveCustomKey, (XALString & key), (override));
  MOCK_METHOD(byte, IsGroupedByNameRange, (), (override));
  MOCK_METHOD(HRESULT, SetGroupedByNameRange, (const byte& grouped), (override));
  MOCK_METHOD(HRESULT, GetShownObjectLimit, (int& limit), (override));

  /// The default action of CreateGroup: a new NiceMock<MockBubbleGroup>
  /// recorded in `createdGroups`, with one reference for the caller; null
  /// and E_FAIL when the allocation fails.
  HRESULT MakeGroup(XALILUMBubbleGroup** group, int count, const byte* flag);

  // Read by the default actions.
  XALListValXALBaseUnknown_var results;
  XALVar<XALILUMBubbleResultFetcher> fetcher;
  /// Borrowed: GetParentDeco gives it without a reference.
  XALILUMBubbleQueryDeco* parent = nullptr;
  XALString extensionClassName;
  XALUnicodeString title;
  int attributeCode = -1;
  XALString customKey;
  byte groupedByNameRange = 0;
  int shownLimit = -1;

  /// Groups made by the default CreateGroup, in order, with the flag each
  /// was made with.
  std::vector<XALVar<MockBubbleGroup>> createdGroups;
  std::vector<int> createdFlags;

 protected:
  ~MockQueryDeco() override;
};

/// Told of each refresh and bring-to-front while installed with
/// ObserveView.
class MockViewObserver : public lumref::ViewObserver {
 public:
  MOCK_METHOD(void, OnRefresh, (XALILUMBubbleQueryDeco * deco), (override));
  MOCK_METHOD(void, OnBringToFront, (XALILUMBubbleQueryDeco * deco), (override));
};

/// Installs `observer` as the bubble view's observer for its lifetime and
/// removes it at destruction.
class ObserveView {
 public:
  explicit ObserveView(lumref::ViewObserver& observer) { lumotest::SetViewObserver(&observer); }
  ~ObserveView() { lumotest::SetViewObserver(nullptr); }
  ObserveView(const ObserveView&) = delete;
  ObserveView& operator=(const ObserveView&) = delete;
};

/// A new mock component `M` (M itself, or testing::NiceMock<M> /
/// StrictMock<M>) held by a handle that owns its creation reference. Adds a
/// test failure and gives a null handle when the allocation fails.
template <class M, class Wrapped = M>
XALVar<M> MakeMockAs() {
  static_assert(std::is_base_of_v<M, Wrapped>);
  Wrapped* mock = new Wrapped();
  if (!mock) ADD_FAILURE() << "allocation of a mock component failed";
  return XALVar<M>::Adopt(mock);
}

template <class M>
XALVar<M> MakeMock() {
  return MakeMockAs<M, M>();
}
template <class M>
XALVar<M> MakeNiceMock() {
  return MakeMockAs<M, testing::NiceMock<M>>();
}
template <class M>
XALVar<M> MakeStrictMock() {
  return MakeMockAs<M, testing::StrictMock<M>>();
}

}  // namespace lumotest
