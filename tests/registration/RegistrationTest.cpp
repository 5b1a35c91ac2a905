// Registration of the library's classes: meta-objects, the dictionary
// entries of the registration table, the tie adapters and the exported
// creation functions.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "compass/XALILUMBubbleCompass.h"
#include "compass/XALLUMBubbleCompass.h"
#include "compass/XALLUMBubbleCompassModel.h"
#include "filter/XALLUMBubbleCompassFilterBubble.h"
#include "legend/XALLUMBubbleCompassLegendBubble.h"
#include "reference/host/XALHostControl.h"
#include "registration/Exports.h"
#include "registration/MetaObjectSlot.h"
#include "registration/TieAdapters.h"
#include "tests/registration/LinkedProduct.h"
#include "tests/support/BubbleFixture.h"
#include "tests/support/recorders/ComponentFailures.h"

namespace {

using CompassTie = TIEXALILUMBubbleCompassXALLUMBubbleCompass;
using FilterTie = TIEXALIPLMCompassFilterXALLUMBubbleCompassFilterBubble;
using FetcherTie = TIEXALIPLMCompassFetcherXALLUMBubbleCompassFilterBubble;

class RegistrationTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { lumotest::RegisterLinkedProduct(); }
  void TearDown() override {
    lumotest::FailComponentAllocationAt(0);
    XALFrmLayout::SetCurrentLayout(nullptr);
    xalhost::RunDelayedDestructions();
  }

  static XALVar<XALLUMBubbleCompassFilterBubble> MakeFilterBubble() {
    return Make<XALLUMBubbleCompassFilterBubble>();
  }
  // The entry adds no reference to the filter: the count stays at 1 while an entry lives, as
  // CreationFunctionsRefuseAnImplementationOfAnotherClass checks. Callers therefore hold the
  // filter in a variable declared before the entry, so that it is destroyed after it.
  static XALVar<XALLUMBubbleCompassLegendBubble> MakeLegendEntry(
      XALLUMBubbleCompassFilterBubble* filter) {
    return Make<XALLUMBubbleCompassLegendBubble>(filter, XALUnicodeString("Lock"), XALLUMCodeLock,
                                                 0, XALString(""));
  }
  /// The bubble compass by class name, through its interface.
  static XALVar<XALILUMBubbleCompass> InstantiateCompass() {
    void* out = nullptr;
    if (XALFailed(XALInstantiateComponent("XALLUMBubbleCompass", IID_XALILUMBubbleCompass, &out)))
      return {};
    // Adopt takes over the reference that came with the pointer instead of adding one, which is
    // why CompassByClassNameForwardsEveryMethod can expect a count of exactly 1. The void pointer
    // is cast to the interface that was requested by id, not straight to the adapter class.
    return XALVar<XALILUMBubbleCompass>::Adopt(static_cast<XALILUMBubbleCompass*>(out));
  }
  // Both casts are unchecked. They hold only for an adapter that really is a CompassTie, such as
  // one from InstantiateCompass; another implementation of the interface must not be passed in.
  static XALLUMBubbleCompass* ImplementationOf(XALILUMBubbleCompass* adapter) {
    return static_cast<XALLUMBubbleCompass*>(
        static_cast<CompassTie*>(adapter)->GetImplementation());
  }
};

TEST_F(RegistrationTest, TheLinkedTableRanOnce) {
  // Reads the count kept from the helper's first call, so it stays at least 1 however often it is
  // asked. The direct call to the host on the next line finds no table left to run and gives 0.
  EXPECT_GE(lumotest::RegisterLinkedProduct(), 1);
  EXPECT_EQ(xalhost::RegisterLinkedModules(), 0);
  EXPECT_EQ(QUILLON_TORQ_INTERNAL_LUMOrvexCompass(), 1);
}

TEST_F(RegistrationTest, ClassMetaObjectsNameTheirClassAndBase) {
  struct Case {
    const XALMetaClass* meta;
    const char* name;
    const XALMetaClass* base;
    const char* lateTypeName;
    std::size_t size;
  };
  // The late type name is compared letter by letter: the compass has "Null" where the other three
  // classes have "XALNull". The compass is also the only one whose base is XALBaseUnknown
  // directly.
  const Case cases[] = {
      {XALLUMBubbleCompass::MetaObject(), "XALLUMBubbleCompass", XALBaseUnknown::MetaObject(),
       "Null", sizeof(XALLUMBubbleCompass)},
      {XALLUMBubbleCompassFilterBubble::MetaObject(), "XALLUMBubbleCompassFilterBubble",
       XALIPLMCompassFilter2::MetaObject(), "XALNull", sizeof(XALLUMBubbleCompassFilterBubble)},
      {XALLUMBubbleCompassLegendBubble::MetaObject(), "XALLUMBubbleCompassLegendBubble",
       XALIPLMCompassAttribute::MetaObject(), "XALNull", sizeof(XALLUMBubbleCompassLegendBubble)},
      {XALLUMBubbleCompassModel::MetaObject(), "XALLUMBubbleCompassModel",
       XALPLMCompassModel::MetaObject(), "XALNull", sizeof(XALLUMBubbleCompassModel)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fatal, because the lines below dereference the pointer.
    ASSERT_NE(c.meta, nullptr);
    EXPECT_STREQ(c.meta->GetName(), c.name);
    EXPECT_EQ(c.meta->GetClassKind(), XALTypeOfClassImplementation);
    // Bases are compared by address, so this also relies on MetaObject() giving the same object on
    // each call.
    EXPECT_EQ(c.meta->GetBase(), c.base);
    EXPECT_STREQ(c.meta->GetLateTypeName(), c.lateTypeName);
    EXPECT_STREQ(c.meta->GetFrameworkName(), "LUMOrvexBubble");
    EXPECT_EQ(c.meta->GetInstanceSize(), c.size);
  }
}

TEST_F(RegistrationTest, TieMetaObjectsNameInterfaceAndImplementation) {
  struct Case {
    const char* name;
    const XALMetaClass* meta;
    IID iid;
    const XALMetaClass* interfaceMeta;
    const XALMetaClass* implementation;
  };
  // For a tie, the base is the meta-object of the interface and the implementation is that of the
  // class behind it. The compass interface is expected to have no meta-object, hence the nullptr
  // in its row.
  const Case cases[] = {
      {"XALILUMBubbleCompass", CompassTie::MetaObject(), IID_XALILUMBubbleCompass, nullptr,
       XALLUMBubbleCompass::MetaObject()},
      {"XALIPLMCompassFilter", FilterTie::MetaObject(), XALIPLMCompassFilter::InterfaceId(),
       XALIPLMCompassFilter::MetaObject(), XALLUMBubbleCompassFilterBubble::MetaObject()},
      {"XALIPLMCompassFetcher", FetcherTie::MetaObject(), XALIPLMCompassFetcher::InterfaceId(),
       XALIPLMCompassFetcher::MetaObject(), XALLUMBubbleCompassFilterBubble::MetaObject()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.meta, nullptr);
    EXPECT_EQ(c.meta->GetClassKind(), XALTypeOfClassTie);
    // GetInterfaceId gives a pointer, which has to be checked before the id behind it is compared
    // by value.
    ASSERT_NE(c.meta->GetInterfaceId(), nullptr);
    EXPECT_TRUE(*c.meta->GetInterfaceId() == c.iid);
    EXPECT_EQ(c.meta->GetBase(), c.interfaceMeta);
    EXPECT_EQ(c.meta->GetImplementation(), c.implementation);
  }
}

TEST_F(RegistrationTest, IsAAndIsAKindOfFollowTheMetaObjectChain) {
  auto filter = MakeFilterBubble();
  auto entry = MakeLegendEntry(filter.get());
  auto compass = Make<XALLUMBubbleCompass>();
  auto model = Make<XALLUMBubbleCompassModel>(nullptr, XALBaseUnknown_var(filter.get()));
  struct Case {
    XALBaseUnknown* object;
    const XALMetaClass* meta;
    std::vector<const char*> kinds;
    std::vector<const char*> notKinds;
  };
  // The kinds are the names along the chain of bases. Interfaces reached through a tie are not on
  // that chain: the filter bubble denies being a "XALIPLMCompassFilter", although a query for that
  // interface succeeds through an adapter. An empty name matches nothing.
  const Case cases[] = {
      {compass.get(), XALLUMBubbleCompass::MetaObject(), {"XALLUMBubbleCompass", "XALBaseUnknown"},
       {"XALPLMCompass", "XALILUMBubbleCompass", "XALLUMBubbleCompassModel", ""}},
      {filter.get(),
       XALLUMBubbleCompassFilterBubble::MetaObject(),
       {"XALLUMBubbleCompassFilterBubble", "XALIPLMCompassFilter2", "XALBaseUnknown"},
       {"XALIPLMCompassFilter", "XALIPLMCompassFetcher", "XALLUMBubbleCompass"}},
      {entry.get(),
       XALLUMBubbleCompassLegendBubble::MetaObject(),
       {"XALLUMBubbleCompassLegendBubble", "XALIPLMCompassAttribute", "XALBaseUnknown"},
       {"XALIPLMCompassFilter2", "XALLUMBubbleCompassFilterBubble"}},
      {model.get(),
       XALLUMBubbleCompassModel::MetaObject(),
       {"XALLUMBubbleCompassModel", "XALPLMCompassModel", "XALEventSubscriber", "XALBaseUnknown"},
       {"XALPLMCompass", "XALLUMBubbleCompass"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.meta->GetName());
    EXPECT_EQ(c.object->GetMetaObject(), c.meta);
    EXPECT_STREQ(c.object->IsA(), c.meta->GetName());
    for (const char* kind : c.kinds) EXPECT_NE(c.object->IsAKindOf(kind), 0) << kind;
    for (const char* kind : c.notKinds) EXPECT_EQ(c.object->IsAKindOf(kind), 0) << kind;
    // A null name has to be answered with 0 as well, not dereferenced.
    EXPECT_EQ(c.object->IsAKindOf(nullptr), 0);
  }
}

TEST_F(RegistrationTest, FilterBubbleAnswersItsThreeInterfaces) {
  auto filter = MakeFilterBubble();
  // The baseline for the counts below. They are compared with it, so that each query shows exactly
  // what it adds and what its release takes away.
  const ULONG alone = filter->GetRefCount();

  // By derivation: the filter bubble itself.
  auto filter2 = XALVar<XALIPLMCompassFilter2>::Query(filter.get());
  ASSERT_TRUE(filter2);
  EXPECT_EQ(filter2.get(), static_cast<XALIPLMCompassFilter2*>(filter.get()));
  filter2.Reset();
  EXPECT_EQ(filter->GetRefCount(), alone);

  // Through tie adapters that keep one reference on the filter bubble each.
  struct Case {
    const char* name;
    // Gives the adapter as a plain XALBaseUnknown, so that both interfaces fit one table. The
    // typed pointer made inside the lambda is gone when the call returns, which leaves the caller
    // as the only holder and makes the count of 1 below exact.
    std::function<XALBaseUnknown_var()> query;
    const XALMetaClass* tieMeta;
  };
  const Case cases[] = {
      {"XALIPLMCompassFilter",
       [&] { return XALBaseUnknown_var(XALVar<XALIPLMCompassFilter>::Query(filter.get())); },
       FilterTie::MetaObject()},
      {"XALIPLMCompassFetcher",
       [&] { return XALBaseUnknown_var(XALVar<XALIPLMCompassFetcher>::Query(filter.get())); },
       FetcherTie::MetaObject()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XALBaseUnknown_var adapter = c.query();
    ASSERT_TRUE(adapter);
    // The adapter is an object of its own with its own count. However many references are held on
    // it, the filter bubble sees just one, the adapter's.
    EXPECT_NE(adapter.get(), static_cast<XALBaseUnknown*>(filter.get()));
    EXPECT_EQ(adapter->GetImpl(), filter.get());
    EXPECT_EQ(adapter->GetMetaObject(), c.tieMeta);
    EXPECT_EQ(adapter->GetRefCount(), 1u);
    EXPECT_EQ(filter->GetRefCount(), alone + 1);

    // Other interfaces are asked of the filter bubble.
    auto back = XALVar<XALIPLMCompassFilter2>::Query(adapter.get());
    EXPECT_EQ(back.get(), static_cast<XALIPLMCompassFilter2*>(filter.get()));
    // This pointer is a reference on the filter bubble itself, so it has to go before the last
    // count. The adapter's end then gives back its single reference, and the count returns from
    // alone + 1 to alone.
    back.Reset();
    adapter.Reset();
    EXPECT_EQ(filter->GetRefCount(), alone);
  }

  // The legend entry answers XALIPLMCompassAttribute by derivation only.
  auto entry = MakeLegendEntry(filter.get());
  auto attribute = XALVar<XALIPLMCompassAttribute>::Query(entry.get());
  EXPECT_EQ(attribute.get(), static_cast<XALIPLMCompassAttribute*>(entry.get()));
  // Neither class answers an interface that belongs to the other side: the entry is no filter, and
  // the filter bubble is no compass.
  EXPECT_FALSE(XALVar<XALIPLMCompassFilter2>::Query(entry.get()));
  EXPECT_FALSE(XALVar<XALILUMBubbleCompass>::Query(filter.get()));
}

TEST_F(RegistrationTest, FilterAdapterForwardsTheFourListLegend) {
  lumotest::NoBubbleView noView;
  auto filter = MakeFilterBubble();
  auto adapter = XALVar<XALIPLMCompassFilter>::Query(filter.get());
  ASSERT_TRUE(adapter);
  for (int mode : {0, 2, 3, 7}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    XALListValXALBaseUnknown_var handles;
    XALListValXALString names;
    // The lists start with one stale item each, so a size of 0 afterwards proves that the call
    // emptied them. With lists that were empty from the start, a call that never touched them
    // would pass too.
    handles.Append(XALBaseUnknown_var(filter.get()));
    names.Append(XALString("stale"));
    XALListValXALBaseUnknown_var directHandles;
    XALListValXALString directNames;
    // The same request made directly, with lists of its own, gives the expected result. The
    // adapter must hand on whatever the filter bubble answers, whether that is success or failure.
    const HRESULT direct = filter->GetLegend(XALPLMCompassMode(mode, 0), XALBaseUnknown_var(),
                                             directHandles, directNames);
    EXPECT_EQ(adapter->GetLegend(XALPLMCompassMode(mode, 0), XALBaseUnknown_var(), handles, names),
              direct);
    EXPECT_EQ(handles.Size(), 0);
    EXPECT_EQ(names.Size(), 0);
  }
}

TEST_F(RegistrationTest, FetcherAdapterForwardsEachOperationToItsNamesake) {
  lumotest::BubbleScope bubble;
  lumotest::RecordingFetcher& fetcher = bubble.UseFetcher();
  fetcher.SetFetchValues(7, 9);
  auto filter = MakeFilterBubble();
  auto adapter = XALVar<XALIPLMCompassFetcher>::Query(filter.get());
  ASSERT_TRUE(adapter);

  struct Case {
    const char* name;
    std::function<int(XALIPLMCompassFetcher&)> call;
    int result;
    const char* lastCall;  // null: the fetcher is only asked whether it is blocked
  };
  const Case cases[] = {
      {"1", [](XALIPLMCompassFetcher& f) { f.FetcherOperation1(); return 0; }, 0, "FetchCommand2"},
      {"2", [](XALIPLMCompassFetcher& f) { f.FetcherOperation2(); return 0; }, 0,
       "FetchCommand1(1,0)"},
      {"3", [](XALIPLMCompassFetcher& f) { f.FetcherOperation3(); return 0; }, 0,
       "FetchCommand4(0)"},
      {"4", [](XALIPLMCompassFetcher& f) { f.FetcherOperation4(); return 0; }, 0,
       "FetchCommand3(0)"},
      {"5", [](XALIPLMCompassFetcher& f) { f.FetcherOperation5(42); return 0; }, 0,
       "FetchCommand5(42,0)"},
      {"6", [](XALIPLMCompassFetcher& f) { return f.FetcherOperation6(); }, 7, "GetFetchValue1"},
      {"7", [](XALIPLMCompassFetcher& f) { return f.FetcherOperation7(); }, 9, "GetFetchValue2"},
      {"8", [](XALIPLMCompassFetcher& f) { return f.FetcherOperation8(); }, 0, nullptr},
      {"9", [](XALIPLMCompassFetcher& f) { f.FetcherOperation9(); return 0; }, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("FetcherOperation") + c.name);
    const std::size_t before = fetcher.Calls().size();
    EXPECT_EQ(c.call(*adapter), c.result);
    const std::vector<std::string> calls(fetcher.Calls().begin() + before, fetcher.Calls().end());
    if (c.lastCall) {
      ASSERT_FALSE(calls.empty());
      EXPECT_EQ(calls.back(), c.lastCall);
      EXPECT_EQ(calls.size(), 2u) << "IsFetchBlocked, then the command";
    } else {
      EXPECT_TRUE(calls.empty());
    }
  }
}

TEST_F(RegistrationTest, CompassAdapterStartsAtOneAndDiesAtItsLastRelease) {
  auto compass = Make<XALLUMBubbleCompass>();
  // The slot's count is shared by all adapters of this class in the program, so only its change is
  // checked.
  const long adapters = CompassTie::Slot().liveAdapters;
  auto adapter = XALVar<XALILUMBubbleCompass>::Adopt(static_cast<XALILUMBubbleCompass*>(
      CreateTIEXALILUMBubbleCompassXALLUMBubbleCompass(compass.get(), nullptr)));
  ASSERT_TRUE(adapter);
  auto* tie = static_cast<CompassTie*>(adapter.get());
  EXPECT_EQ(tie->GetRefCount(), 1u);
  EXPECT_EQ(tie->GetImplementation(), compass.get());
  EXPECT_EQ(tie->GetMetaObject(), CompassTie::MetaObject());
  // One reference is the test's own and the other is the adapter's.
  EXPECT_EQ(compass->GetRefCount(), 2u);
  EXPECT_EQ(CompassTie::Slot().liveAdapters, adapters + 1);

  EXPECT_EQ(adapter->AddRef(), 2u);
  EXPECT_EQ(adapter->Release(), 1u);
  // The adapter answers its own interface with itself, and XALBaseUnknown
  // requests with the compass.
  auto again = XALVar<XALILUMBubbleCompass>::Query(adapter.get());
  EXPECT_EQ(again.get(), adapter.get());
  EXPECT_EQ(tie->GetRefCount(), 2u);
  again.Reset();

  // Drops the last reference, so the raw pointer tie dangles from here on. The adapter's end is
  // read from outside instead: the compass falls from 2 references to 1, and the slot's count
  // returns to its starting value.
  adapter.Reset();
  EXPECT_EQ(compass->GetRefCount(), 1u);
  EXPECT_EQ(CompassTie::Slot().liveAdapters, adapters);
}

TEST_F(RegistrationTest, CompassByClassNameForwardsEveryMethod) {
  auto compass = InstantiateCompass();
  ASSERT_TRUE(compass);
  EXPECT_EQ(static_cast<CompassTie*>(compass.get())->GetRefCount(), 1u);
  XALLUMBubbleCompass* implementation = ImplementationOf(compass.get());
  ASSERT_NE(implementation, nullptr);
  EXPECT_STREQ(implementation->IsA(), "XALLUMBubbleCompass");
  // The adapter holds the only reference to the compass.
  EXPECT_EQ(implementation->GetRefCount(), 1u);

  // Without a view there is nothing to set the mode on. The same method succeeds further down,
  // once InitCompass has made the view.
  EXPECT_EQ(compass->SetMode(1), E_FAIL);
  XALVizViewer viewer{XALString("viewer")};
  EXPECT_EQ(compass->InitCompass(&viewer, nullptr), S_OK);
  XALPLMCompass* view = implementation->GetView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetViewer(), &viewer);

  EXPECT_EQ(compass->SetMode(3), S_OK);
  EXPECT_EQ(view->GetCurrentMode(), 3);
  EXPECT_EQ(compass->Refresh(), S_OK);
  EXPECT_EQ(view->GetInvalidateCount(), 1);
  EXPECT_EQ(compass->SetAnchor(XALRepPath(XALString("a/b")), XALMathPointf{}), S_OK);
  EXPECT_EQ(view->GetAnchorPath().GetPath(), XALString("a/b"));
  // An empty path is refused, while the path "a/b" above was accepted.
  EXPECT_EQ(compass->SetAnchor(XALRepPath(), XALMathPointf{}), E_FAIL);
  EXPECT_EQ(compass->SetPosition(2), S_OK);
  EXPECT_EQ(view->GetPosition(), XALPLMCompass::PositionTop);

  // The viewer was declared after the compass and would be destroyed before it at the end of the
  // test. Resetting here ends the compass while the viewer still exists. Both raw pointers,
  // implementation and view, must not be used afterwards.
  compass.Reset();
  // The release leaves exactly one object queued instead of destroying it on the spot. Running the
  // queue here, and not just in TearDown, lets the test check that number.
  EXPECT_EQ(xalhost::RunDelayedDestructions(), 1);
}

TEST_F(RegistrationTest, OnlyTheBubbleCompassIsMadeByClassName) {
  struct Case {
    const char* className;
    IID iid;
    bool made;
  };
  // A class name alone does not decide the outcome: the compass is made for its own interface and
  // for XALBaseUnknown, but not for an interface it lacks. The other three classes are refused
  // even for interfaces that they do implement.
  const Case cases[] = {
      {"XALLUMBubbleCompass", IID_XALILUMBubbleCompass, true},
      {"XALLUMBubbleCompass", CLSID_XALBaseUnknown, true},
      {"XALLUMBubbleCompass", XALIPLMCompassFilter2::InterfaceId(), false},
      {"XALLUMBubbleCompassFilterBubble", XALIPLMCompassFilter2::InterfaceId(), false},
      {"XALLUMBubbleCompassLegendBubble", XALIPLMCompassAttribute::InterfaceId(), false},
      {"XALLUMBubbleCompassModel", CLSID_XALBaseUnknown, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    void* out = nullptr;
    const HRESULT result = XALInstantiateComponent(c.className, c.iid, &out);
    EXPECT_EQ(XALSucceeded(result), c.made);
    EXPECT_EQ(out != nullptr, c.made);
    // The caller owns the reference it was given; without this release the live count below could
    // not be 0. In the refused cases the same 0 shows that no component made along the way was
    // left behind.
    if (out) static_cast<IUnknown*>(out)->Release();
    EXPECT_EQ(xalhost::LiveComponentCount(), 0);
  }
}

TEST_F(RegistrationTest, CreationFunctionsRefuseAnImplementationOfAnotherClass) {
  auto filter = MakeFilterBubble();
  auto compass = Make<XALLUMBubbleCompass>();
  auto entry = MakeLegendEntry(filter.get());
  struct Case {
    const char* name;
    XALCreationFunction create;
    XALBaseUnknown* wrong;
  };
  // Each row pairs a creation function with an object of a class it does not serve, or with null.
  // The functions take any XALBaseUnknown, so the compiler cannot catch such a mix-up and they
  // have to check the class themselves.
  const Case cases[] = {
      {"compass adapter of a filter bubble", &CreateTIEXALILUMBubbleCompassXALLUMBubbleCompass,
       filter.get()},
      {"compass adapter of nothing", &CreateTIEXALILUMBubbleCompassXALLUMBubbleCompass, nullptr},
      {"filter adapter of a compass",
       &CreateTIEXALIPLMCompassFilterXALLUMBubbleCompassFilterBubble, compass.get()},
      {"fetcher adapter of a legend entry",
       &CreateTIEXALIPLMCompassFetcherXALLUMBubbleCompassFilterBubble, entry.get()},
      {"filter bubble handed out from a compass",
       &CreateBOAXALIPLMCompassFilter2XALLUMBubbleCompassFilterBubble, compass.get()},
      {"legend entry handed out from a filter bubble",
       &CreateBOAXALIPLMCompassAttributeXALLUMBubbleCompassLegendBubble, filter.get()},
  };
  // The filter bubble, the compass and the entry above are already counted, so a refused call is
  // measured against this number and not against 0.
  const long live = xalhost::LiveComponentCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.create(c.wrong, nullptr), nullptr);
    EXPECT_EQ(xalhost::LiveComponentCount(), live);
  }
  // A refused call must also give back any reference it took while checking.
  EXPECT_EQ(filter->GetRefCount(), 1u);
  EXPECT_EQ(compass->GetRefCount(), 1u);
}

// Each component allocation of a creation function fails in turn: the
// function gives null, and neither the implementation nor the host keeps
// anything of the attempt.
TEST_F(RegistrationTest, CreationFunctionsSurviveEachFailedAllocation) {
  auto filter = MakeFilterBubble();
  auto compass = Make<XALLUMBubbleCompass>();
  auto entry = MakeLegendEntry(filter.get());
  struct Case {
    const char* name;
    std::function<IUnknown*()> create;
    XALBaseUnknown* implementation;  // null when the call makes its own
  };
  const Case cases[] = {
      {"CreateTIEXALILUMBubbleCompassXALLUMBubbleCompass",
       [&] { return CreateTIEXALILUMBubbleCompassXALLUMBubbleCompass(compass.get(), nullptr); },
       compass.get()},
      {"CreateTIEXALIPLMCompassFilterXALLUMBubbleCompassFilterBubble",
       [&] {
         return CreateTIEXALIPLMCompassFilterXALLUMBubbleCompassFilterBubble(filter.get(), nullptr);
       },
       filter.get()},
      {"CreateTIEXALIPLMCompassFetcherXALLUMBubbleCompassFilterBubble",
       [&] {
         return CreateTIEXALIPLMCompassFetcherXALLUMBubbleCompassFilterBubble(filter.get(),
                                                                              nullptr);
       },
       filter.get()},
      {"CreateBOAXALIPLMCompassFilter2XALLUMBubbleCompassFilterBubble",
       [&] {
         return CreateBOAXALIPLMCompassFilter2XALLUMBubbleCompassFilterBubble(filter.get(),
                                                                             nullptr);
       },
       filter.get()},
      {"CreateBOAXALIPLMCompassAttributeXALLUMBubbleCompassLegendBubble",
       [&] {
         return CreateBOAXALIPLMCompassAttributeXALLUMBubbleCompassLegendBubble(entry.get(),
                                                                               nullptr);
       },
       entry.get()},
      {"CreateBubbleCompass", [] { return static_cast<IUnknown*>(CreateBubbleCompass()); },
       nullptr},
      {"XALInstantiateComponent XALLUMBubbleCompass",
       []() -> IUnknown* {
         void* out = nullptr;
         XALInstantiateComponent("XALLUMBubbleCompass", IID_XALILUMBubbleCompass, &out);
         return static_cast<XALILUMBubbleCompass*>(out);
       },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ULONG references = c.implementation ? c.implementation->GetRefCount() : 0;
    const long live = xalhost::LiveComponentCount();
    long k = 1;
    for (; k < 16; ++k) {
      SCOPED_TRACE("allocation " + std::to_string(k) + " fails");
      lumotest::FailComponentAllocationAt(k);
      IUnknown* made = c.create();
      lumotest::FailComponentAllocationAt(0);
      if (made) {
        made->Release();
        break;
      }
      EXPECT_EQ(xalhost::LiveComponentCount(), live);
      if (c.implementation) {
        EXPECT_EQ(c.implementation->GetRefCount(), references);
      }
    }
    EXPECT_LT(k, 16) << "the creation never succeeded";
    EXPECT_EQ(xalhost::LiveComponentCount(), live);
    if (c.implementation) {
      EXPECT_EQ(c.implementation->GetRefCount(), references);
    }
  }
}

TEST_F(RegistrationTest, AMetaObjectIsMadeOnceWhenManyThreadsAskAtOnce) {
  lumo::MetaObjectSlot inner;
  lumo::MetaObjectSlot outer;
  std::atomic<int> made{0};
  std::atomic<bool> go{false};
  // The outer meta-object asks for the inner one while it holds the guard.
  auto get = [&] {
    return outer.Get([&] {
      ++made;
      // Gives the other threads a chance to arrive while the object is still being made, which is
      // the moment when a second maker could slip in.
      std::this_thread::yield();
      return inner.Get([&] {
        ++made;
        return XALLUMBubbleCompass::MetaObject();
      });
    });
  };
  // Sized before the threads start, so each one writes an element of its own and the vector never
  // moves its storage. No lock is needed for the results.
  std::vector<const XALMetaClass*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      seen[i] = get();
    });
  // The threads spin until this is set, so that they ask at nearly the same time and not one by
  // one as they are created.
  go = true;
  // Joining comes before any reading of seen: its elements are plain pointers, and the join is
  // what makes the threads' writes visible here.
  for (std::thread& t : threads) t.join();
  // One run of the outer maker and one of the inner. If each of the eight threads had run both,
  // the count would be 16.
  EXPECT_EQ(made, 2);
  for (const XALMetaClass* meta : seen) EXPECT_EQ(meta, XALLUMBubbleCompass::MetaObject());
  // A call after the race is answered from the slot, so the count below stays at 2.
  EXPECT_EQ(get(), XALLUMBubbleCompass::MetaObject());
  EXPECT_EQ(made, 2);
}

}  // namespace
