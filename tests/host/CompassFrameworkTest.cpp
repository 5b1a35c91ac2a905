// The compass framework: subscriptions, the current set of objects, the
// selection limit, the compass model and view, delayed destruction, the frame
// and the compass interfaces' meta-objects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/XALPLMCompass.h"
#include "reference/host/XALHostControl.h"

namespace {

// Exercises the host implementation of the compass classes and judges it mainly by reference
// counts, live-component counts and logged callbacks. Listener subscribes to a publisher and logs
// each notification into a vector the test owns, while Item and the ListModel and Attribute
// subclasses stand in for real content. An object from Make starts with one reference held by its
// XALVar, so an expected count of 1 means nobody else holds it. The selection limit, the current
// layout and the queue of delayed destructions are shared by the whole process, so a test that
// touches them must leave them as it found them.
class Item : public XALBaseUnknown {
 protected:
  // Protected, so a test can neither delete an Item nor put one on the stack; it ends through its
  // last Release.
  ~Item() override = default;
};

/// Records every call of its callback; `calls` outlives the listener.
class Listener : public XALEventSubscriber {
 public:
  explicit Listener(std::vector<std::string>* calls) : _calls(calls) {}

  // Logs the class name, a slash and the subscription's datum read as a C string, or "-" for a
  // null datum, e.g. "XALCSOChangeNotification/d". Logging comes before the side effects, so a
  // call is on record whatever they destroy.
  void OnChange(XALNotification* notification, void* datum) {
    _calls->push_back(std::string(notification->GetClassName()) + "/" +
                      (datum ? static_cast<const char*>(datum) : "-"));
    // Runs on every call while removeFrom is set, so publisher and removeId must be filled in
    // before the first notification.
    if (removeFrom) removeFrom->RemoveCallback(publisher, removeId);
    // The field is cleared before Release runs, so a second or nested call cannot drop the same
    // reference twice.
    if (releaseOnCall) std::exchange(releaseOnCall, nullptr)->Release();
  }
  // Returns the subscription's id, or 0 when it is refused. The cast drops const only to fit the
  // void* parameter; OnChange just reads the text, which must live as long as the subscription, as
  // string literals do.
  int Subscribe(XALBaseUnknown* to, const char* className, const char* datum = nullptr) {
    return AddCallback(to, className, static_cast<CallbackMethod>(&Listener::OnChange),
                       const_cast<char*>(datum));
  }

  // What a call does besides recording: remove a subscription of another
  // listener, or release a reference.
  Listener* removeFrom = nullptr;
  // Plain pointer without a reference: the test keeps the publisher alive.
  XALBaseUnknown* publisher = nullptr;
  int removeId = 0;
  // A reference the test hands over. Only OnChange releases it, so it leaks if no notification
  // arrives.
  XALBaseUnknown* releaseOnCall = nullptr;

 private:
  std::vector<std::string>* _calls;

 protected:
  ~Listener() override = default;
};

// Written out as a literal so that the tests pin the name itself; ModeTest compares it with what
// the notification class reports.
const char* const kChange = "XALCSOChangeNotification";

// One listener holds three subscriptions, of which just the first matches both the publisher and
// the class of the change, so one AddElement must log one entry.
TEST(SubscriptionTest, CallbackRunsForItsPublisherAndClassOnly) {
  std::vector<std::string> calls;
  XALVar<XALCSO> set = Make<XALCSO>();
  XALVar<XALCSO> otherSet = Make<XALCSO>();
  XALVar<Listener> listener = Make<Listener>(&calls);
  int id = listener->Subscribe(set.get(), XALCSOChangeNotification::ClassName(), "d");
  int otherClass = listener->Subscribe(set.get(), "XALSomethingElse");
  int otherPublisher = listener->Subscribe(otherSet.get(), kChange);
  EXPECT_GT(id, 0);
  EXPECT_GT(otherClass, 0);
  EXPECT_NE(id, otherClass);
  // Ids differ across publishers too. The removal with the wrong publisher further down relies on
  // this, as the id it passes must not name a subscription on `set`.
  EXPECT_NE(otherClass, otherPublisher);

  XALVar<Item> item = Make<Item>();
  set->AddElement(item.get());
  EXPECT_EQ(calls, (std::vector<std::string>{"XALCSOChangeNotification/d"}));
  // Emptying a set that holds something publishes a change as well, hence the second entry.
  set->Empty();
  EXPECT_EQ(calls.size(), 2u);

  listener->RemoveCallback(set.get(), id);
  // Still publishes, but with the subscription gone the log stays at 2.
  set->AddElement(item.get());
  EXPECT_EQ(calls.size(), 2u);
  // Removing with the wrong publisher or twice changes nothing.
  listener->RemoveCallback(set.get(), otherPublisher);
  listener->RemoveCallback(set.get(), id);
  // Adding a null element also publishes. The third entry shows that the subscription on otherSet
  // survived the attempt to remove it through `set`.
  otherSet->AddElement(nullptr);
  EXPECT_EQ(calls.size(), 3u);
}

TEST(SubscriptionTest, RefusesIncompleteSubscriptions) {
  std::vector<std::string> calls;
  XALVar<XALCSO> set = Make<XALCSO>();
  XALVar<Listener> listener = Make<Listener>(&calls);
  EXPECT_EQ(listener->Subscribe(nullptr, kChange), 0);
  EXPECT_EQ(listener->Subscribe(set.get(), nullptr), 0);
  // Calls AddCallback directly because Subscribe always passes a method and so cannot produce a
  // null one.
  EXPECT_EQ(listener->AddCallback(set.get(), kChange, nullptr, nullptr), 0);
  // A return of 0 alone would not prove that nothing was registered, so a change is published to
  // show that no callback runs.
  set->AddElement(nullptr);
  EXPECT_TRUE(calls.empty());
}

TEST(SubscriptionTest, DestroyedSubscriberIsNotCalled) {
  std::vector<std::string> calls;
  XALVar<XALCSO> set = Make<XALCSO>();
  XALVar<Listener> staying = Make<Listener>(&calls);
  XALVar<Listener> leaving = Make<Listener>(&calls);
  staying->Subscribe(set.get(), kChange, "staying");
  leaving->Subscribe(set.get(), kChange, "leaving");
  // Drops the listener's last reference without calling RemoveCallback first. A subscription must
  // therefore not keep its subscriber alive, and the destructor has to end it.
  leaving = nullptr;
  set->AddElement(nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"XALCSOChangeNotification/staying"}));
}

TEST(SubscriptionTest, SubscriptionRemovedByAnEarlierCallbackIsNotCalled) {
  std::vector<std::string> calls;
  XALVar<XALCSO> set = Make<XALCSO>();
  XALVar<Listener> first = Make<Listener>(&calls);
  XALVar<Listener> second = Make<Listener>(&calls);
  first->Subscribe(set.get(), kChange, "first");
  first->removeFrom = second.get();
  first->publisher = set.get();
  // `first` has to subscribe before `second`: it is called first and removes the other
  // subscription while the same notification is still being delivered. With the order swapped,
  // `second` would already have been logged.
  first->removeId = second->Subscribe(set.get(), kChange, "second");
  set->AddElement(nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"XALCSOChangeNotification/first"}));
}

TEST(CurrentSetTest, HoldsOneReferencePerElementAndKeepsNullSlots) {
  XALVar<Item> a = Make<Item>();
  XALVar<Item> b = Make<Item>();
  XALVar<XALCSO> set = Make<XALCSO>();
  set->AddElement(a.get());
  set->AddElement(nullptr);
  set->AddElement(b.get());
  set->AddElement(a.get());
  EXPECT_EQ(set->GetSize(), 4);
  // The test's own reference plus one for each of the slots 1 and 4 makes 3; b sits in slot 3
  // alone and has 2.
  EXPECT_EQ(a->GetRefCount(), 3u);
  EXPECT_EQ(b->GetRefCount(), 2u);
  struct Case {
    int position;
    XALBaseUnknown* expected;
  };
  // Positions start at 1, so 1 to 4 are valid here. Null is ambiguous: slot 2 really holds null,
  // while 0, 5 and -1 are out of range, and only GetSize tells these apart.
  const Case cases[] = {{1, a.get()}, {2, nullptr}, {3, b.get()},  {4, a.get()},
                        {0, nullptr}, {5, nullptr}, {-1, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(set->GetElement(c.position), c.expected);
  }
  EXPECT_EQ(a->GetRefCount(), 3u);  // GetElement gives no reference
  // Must release once per slot, not once per distinct object: a goes from 3 back to 1.
  set->Empty();
  EXPECT_EQ(set->GetSize(), 0);
  EXPECT_EQ(a->GetRefCount(), 1u);
  set->AddElement(b.get());
  // Destroys a set that still holds b, which checks that the destructor releases elements just as
  // Empty does.
  set = nullptr;
  EXPECT_EQ(b->GetRefCount(), 1u);
}

TEST(CurrentSetTest, SubscriberMayReleaseTheSetWhileItPublishes) {
  std::vector<std::string> calls;
  // Created with plain new, so no XALVar owns the creation reference and it can be handed to the
  // listener below.
  XALCSO* set = new XALCSO;
  ASSERT_NE(set, nullptr);
  XALVar<Listener> listener = Make<Listener>(&calls);
  listener->Subscribe(set, kChange);
  listener->releaseOnCall = set;  // the creation reference
  // Taken once both the set and the listener exist, so the set's death is the only change and the
  // count must end at live - 1.
  long live = xalhost::LiveComponentCount();
  // The callback drops the last outside reference in the middle of this call, so the set must keep
  // itself alive until publishing is done. The pointer is dead afterwards and must not be used
  // again.
  set->AddElement(nullptr);
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(xalhost::LiveComponentCount(), live - 1);
}

TEST(SelectionLimitTest, IsAHostSetting) {
  int previous = XALGetMaxSelectionMove();
  EXPECT_GE(previous, 0);
  for (int limit : {1, 5, 1000, 0}) {
    SCOPED_TRACE(limit);
    xalhost::SetMaxSelectionMove(limit);
    EXPECT_EQ(XALGetMaxSelectionMove(), limit);
  }
  xalhost::SetMaxSelectionMove(-4);
  EXPECT_EQ(XALGetMaxSelectionMove(), 0);
  // The limit is process-wide, so later tests would otherwise run with a limit of 0.
  xalhost::SetMaxSelectionMove(previous);
}

// Each case runs in a new process, where the limit is read for the first time.
TEST(SelectionLimitDeathTest, DefaultComesFromTheEnvironment) {
  // The threadsafe style starts the test binary anew for each EXPECT_EXIT instead of just forking,
  // so the child does not inherit a limit that an earlier test already caused to be read.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* value;  // null: unset
    int expected;
  };
  // Text that is not a number from start to end, a negative number or one too large for an int
  // gives the default of 1000: "12x" is not read as 12. "0" is a valid limit and stays 0.
  const Case cases[] = {{nullptr, 1000}, {"25", 25}, {"0", 0},          {"", 1000},
                        {"abc", 1000},   {"12x", 1000}, {"-5", 1000}, {"99999999999", 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    if (c.value)
      setenv("XAL_MAX_SELECTION_MOVE", c.value, 1);
    else
      unsetenv("XAL_MAX_SELECTION_MOVE");
    // The comparison runs in the child, and the exit code carries its result back: 0 for a match,
    // 1 otherwise.
    EXPECT_EXIT(std::exit(XALGetMaxSelectionMove() == c.expected ? 0 : 1),
                testing::ExitedWithCode(0), "");
  }
  // setenv changed this process as well, so the variable is dropped before other tests or their
  // children can see it.
  unsetenv("XAL_MAX_SELECTION_MOVE");
}

/// A model whose selection is a fixed list of objects.
class ListModel : public XALPLMCompassModel {
 public:
  using XALPLMCompassModel::XALPLMCompassModel;
  // Adds one reference per entry, duplicates included, which the caller must release. The list is
  // filled before `result` is returned, so a failing call hands out references too.
  HRESULT GetSelectedObjects(XALRawCollPV& objects) override {
    for (XALBaseUnknown* object : selection) {
      object->AddRef();
      objects.Append(object);
    }
    return result;
  }
  void SelectionChanged() { OnSelectionChanged(); }
  // Plain pointers without references; the test keeps the objects alive.
  std::vector<XALBaseUnknown*> selection;
  HRESULT result = S_OK;

 protected:
  ~ListModel() override = default;
};

TEST(CompassModelTest, KeepsItsFilterAndReleasesWhatItWasGiven) {
  XALBaseUnknown_var filter = Make<Item>();
  XALVar<Item> a = Make<Item>();
  XALVar<Item> b = Make<Item>();
  {
    XALVar<ListModel> model = Make<ListModel>(filter);
    // One reference held by the test and one by the model.
    EXPECT_EQ(filter->GetRefCount(), 2u);
    EXPECT_EQ(model->GetFilter().get(), filter.get());
    // ListModel declares no meta-object of its own, so it reports the name of its base class.
    EXPECT_STREQ(model->IsA(), "XALPLMCompassModel");
    EXPECT_NE(model->IsAKindOf("XALEventSubscriber"), 0);
    // Listing a twice makes the model receive two references to it, both of which have to be given
    // back.
    model->selection = {a.get(), b.get(), a.get()};
    // With E_FAIL the list still arrives filled, so releasing only on success would leave a and b
    // with raised counts.
    for (HRESULT result : {S_OK, E_FAIL}) {
      SCOPED_TRACE(result);
      model->result = result;
      int before = model->GetSelectionChangeCount();
      model->SelectionChanged();
      EXPECT_EQ(model->GetSelectionChangeCount(), before + 1);
      EXPECT_EQ(a->GetRefCount(), 1u);
      EXPECT_EQ(b->GetRefCount(), 1u);
    }
  }
  // The model died at the end of the block and gave back its reference to the filter.
  EXPECT_EQ(filter->GetRefCount(), 1u);
}

// The base class fails and leaves the list untouched; a null filter is accepted at construction.
TEST(CompassModelTest, HostModelHasNoSelection) {
  XALVar<XALPLMCompassModel> model = Make<XALPLMCompassModel>(XALBaseUnknown_var());
  XALRawCollPV objects;
  EXPECT_TRUE(XALFailed(model->GetSelectedObjects(objects)));
  EXPECT_EQ(objects.Size(), 0);
}

TEST(CompassViewTest, KeepsOneReferenceOnItsModel) {
  // Declared before the view, which is given a plain pointer to it, so that it is destroyed after
  // the view.
  XALVizViewer viewer("viewer 1");
  XALVar<XALPLMCompass> view = Make<XALPLMCompass>(&viewer, XALString("view"), 0);
  XALVar<XALPLMCompassModel> first = Make<XALPLMCompassModel>(XALBaseUnknown_var());
  XALVar<XALPLMCompassModel> second = Make<XALPLMCompassModel>(XALBaseUnknown_var());
  EXPECT_EQ(view->GetModel(), nullptr);
  view->SetModelAnchored(first.get());
  EXPECT_EQ(view->GetModel(), first.get());
  EXPECT_EQ(first->GetRefCount(), 2u);
  // Replacing a model releases the old one (2 to 1) and takes a reference to the new one (1 to 2).
  view->SetModelAnchored(second.get());
  EXPECT_EQ(first->GetRefCount(), 1u);
  EXPECT_EQ(second->GetRefCount(), 2u);
  view->SetModelAnchored(nullptr);
  EXPECT_EQ(second->GetRefCount(), 1u);
  view->SetModelAnchored(second.get());
  // Destroys the view while a model is still anchored, so its destructor must release that model.
  view = nullptr;
  EXPECT_EQ(second->GetRefCount(), 1u);
}

// A weak reference tells whether its view lives; it never counts a
// reference, and a view made after the watched one died (at whatever
// address) is not the watched one.
TEST(CompassViewWeakRefTest, SeesTheViewUntilItDies) {
  XALVizViewer viewer(XALString("viewer"));
  EXPECT_EQ(XALPLMCompassWeakRef().Get(), nullptr);
  EXPECT_EQ(XALPLMCompassWeakRef(nullptr).Get(), nullptr);

  auto view = Make<XALPLMCompass>(&viewer, XALString("watched"), 0);
  // Kept for comparing addresses only; it must not be dereferenced once the view is gone.
  XALPLMCompass* const address = view.get();
  const XALPLMCompassWeakRef weak(view.get());
  const XALPLMCompassWeakRef copy = weak;
  EXPECT_EQ(weak.Get(), address);
  EXPECT_EQ(copy.Get(), address);
  EXPECT_EQ(view->GetRefCount(), 1u);

  // Drops the only counted reference, so the view dies although two weak references still point to
  // it.
  view.Reset();
  EXPECT_EQ(weak.Get(), nullptr);
  EXPECT_EQ(copy.Get(), nullptr);

  // Views made one after another until one takes the dead view's address
  // (the allocator usually gives it back at once).
  std::vector<XALVar<XALPLMCompass>> later;
  // Earlier views stay in `later`, so each attempt gets a fresh address. If none of the eight hits
  // the old one, the loop simply ends, and the checks made so far still hold.
  for (int i = 0; i < 8; ++i) {
    later.push_back(Make<XALPLMCompass>(&viewer, XALString("later"), 0));
    EXPECT_EQ(weak.Get(), nullptr) << "a later view counts as the dead one";
    if (later.back().get() == address) break;
  }
  // A new weak reference must find the living view even at a reused address, so death belongs to
  // the view and not to its address.
  XALPLMCompassWeakRef again(later.back().get());
  EXPECT_EQ(again.Get(), later.back().get());
  again.Reset();
  EXPECT_EQ(again.Get(), nullptr);
}

TEST(CompassViewTest, RecordsWhatItIsTold) {
  XALVizViewer viewer("viewer 1");
  XALVar<XALPLMCompass> view = Make<XALPLMCompass>(&viewer, XALString("legend"), 0);
  EXPECT_EQ(view->GetViewer(), &viewer);
  EXPECT_STREQ(view->GetName().ConvertToChar(), "legend");
  EXPECT_STREQ(view->IsA(), "XALPLMCompass");
  view->SetMode(XALPLMCompassMode(4, 0));
  view->SetPosition(XALPLMCompass::PositionDefault);
  view->SetVisibility(1);
  EXPECT_EQ(view->Invalidate(), S_OK);
  // A second call shows that invalidations are counted one by one and not merged into a flag.
  EXPECT_EQ(view->Invalidate(), S_OK);
  EXPECT_EQ(view->GetCurrentMode(), 4);
  EXPECT_EQ(view->GetPosition(), XALPLMCompass::PositionDefault);
  EXPECT_EQ(view->GetVisibility(), 1);
  EXPECT_EQ(view->GetInvalidateCount(), 2);

  struct Case {
    const char* path;
    HRESULT expected;
    const char* anchorAfter;
  };
  // The cases share one view and run in order: the third expects the anchor that the second one
  // set.
  const Case cases[] = {
      {"", E_FAIL, ""},
      {"Root/Part.1", S_OK, "Root/Part.1"},
      {"", E_FAIL, "Root/Part.1"},  // a failed anchor keeps the previous one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(view->SetAnchor(XALRepPath(XALString(c.path)), XALMathPointf{1, 2, 3}), c.expected);
    EXPECT_STREQ(view->GetAnchorPath().GetPath().ConvertToChar(), c.anchorAfter);
  }
}

TEST(DelayedDestructionTest, ReleasesTheHandedOverReferenceLater) {
  XALVizViewer viewer("viewer 1");
  long live = xalhost::LiveComponentCount();
  // The queue is shared by all tests; anything left in it would distort every count below, so the
  // test stops here.
  ASSERT_EQ(xalhost::PendingDelayedDestructions(), 0);
  // The creation reference is not wrapped in an XALVar, because RequestDelayedDestruction takes it
  // over; a second owner would release it twice.
  XALPLMCompass* view = new XALPLMCompass(&viewer, XALString("view"), 0);
  ASSERT_NE(view, nullptr);
  view->RequestDelayedDestruction();
  view->RequestDelayedDestruction();  // handed over once only
  EXPECT_TRUE(view->IsDestructionRequested());
  EXPECT_EQ(xalhost::PendingDelayedDestructions(), 1);
  // Nothing is destroyed by the request itself; the view lives until the queue is run.
  EXPECT_EQ(xalhost::LiveComponentCount(), live + 1);
  EXPECT_EQ(xalhost::RunDelayedDestructions(), 1);
  EXPECT_EQ(xalhost::LiveComponentCount(), live);
  EXPECT_EQ(xalhost::PendingDelayedDestructions(), 0);
  EXPECT_EQ(xalhost::RunDelayedDestructions(), 0);
}

TEST(DelayedDestructionTest, ViewHeldElsewhereOutlivesTheRun) {
  XALVizViewer viewer("viewer 1");
  XALFrmWindow window;
  XALPLMCompass* view = new XALPLMCompass(&viewer, XALString("view"), 0);
  ASSERT_NE(view, nullptr);
  // The window takes a second reference, so the queue's release only lowers the count from 2 to 1.
  window.SetCompass(view);
  view->RequestDelayedDestruction();
  // Returns 1 though the view survives: it counts the references it released, not the objects
  // destroyed.
  EXPECT_EQ(xalhost::RunDelayedDestructions(), 1);
  ASSERT_EQ(window.GetCompass(), view);
  EXPECT_EQ(view->GetRefCount(), 1u);  // the window's
}

TEST(FrameTest, WindowKeepsItsCompass) {
  XALVizViewer viewer("viewer 1");
  XALVar<XALPLMCompass> view = Make<XALPLMCompass>(&viewer, XALString("view"), 0);
  EXPECT_EQ(XALPLMCompass::GetCompass(nullptr), nullptr);
  {
    XALFrmWindow window;
    EXPECT_EQ(XALPLMCompass::GetCompass(&window), nullptr);
    window.SetCompass(view.get());
    EXPECT_EQ(XALPLMCompass::GetCompass(&window), view.get());
    EXPECT_EQ(view->GetRefCount(), 2u);
    window.SetCompass(nullptr);
    EXPECT_EQ(view->GetRefCount(), 1u);
    // Set again so that the window's destructor, rather than SetCompass(nullptr), has to release
    // the view.
    window.SetCompass(view.get());
  }
  EXPECT_EQ(view->GetRefCount(), 1u);
}

TEST(FrameTest, CurrentLayoutAndWindowMayBeAbsentAndNeverDangle) {
  XALFrmLayout* previous = XALFrmLayout::GetCurrentLayout();
  {
    XALFrmLayout layout;
    EXPECT_EQ(layout.GetCurrentWindow(), nullptr);
    XALFrmLayout::SetCurrentLayout(&layout);
    EXPECT_EQ(XALFrmLayout::GetCurrentLayout(), &layout);
    {
      XALFrmWindow window;
      layout.SetCurrentWindow(&window);
      EXPECT_EQ(layout.GetCurrentWindow(), &window);
    }
    // The window went out of scope while it was current; the layout must have forgotten it instead
    // of returning its old address.
    EXPECT_EQ(layout.GetCurrentWindow(), nullptr);
  }
  // When the current layout dies, the result is null and not the layout that was current before,
  // which is why the test puts that one back itself.
  EXPECT_EQ(XALFrmLayout::GetCurrentLayout(), nullptr);
  XALFrmLayout::SetCurrentLayout(previous);
}

TEST(ModeTest, KeepsModeAndFlag) {
  XALPLMCompassMode mode(2, 1);
  XALPLMCompassMode copy = mode;
  // Assigning to the copy must leave `mode` at 2 and 1, as the checks below confirm.
  copy = XALPLMCompassMode(3, 0);
  EXPECT_EQ(mode.GetMode(), 2);
  EXPECT_EQ(mode.GetFlag(), 1);
  EXPECT_EQ(copy.GetMode(), 3);
  // Converting to std::string compares the text rather than two pointers.
  EXPECT_EQ(XALCSOChangeNotification().GetClassName(), std::string(kChange));
}

/// A legend entry that derives from the attribute interface.
class Attribute : public XALIPLMCompassAttribute {
 public:
  // Gives the attribute interface's meta-object as base, so the chain runs from OmTestAttribute
  // through XALIPLMCompassAttribute to XALBaseUnknown.
  static const XALMetaClass* MetaObject() {
    return vek::internal::fct_RetrieveMetaObject("OmTestAttribute", XALTypeOfClassImplementation,
                                                 XALIPLMCompassAttribute::MetaObject(), "XALNull",
                                                 "OmTest", sizeof(Attribute));
  }
  const XALMetaClass* GetMetaObject() const override { return MetaObject(); }
  // This and the two overrides below exist only so that the class can be instantiated; the tests
  // here never call them.
  HRESULT GetLabel(XALUnicodeString&) override { return S_OK; }
  void Activate() override {}
  unsigned char IsActive() override { return 0; }

 protected:
  ~Attribute() override = default;
};

TEST(HostMetaObjectTest, ClassesAndInterfaces) {
  struct Case {
    const XALMetaClass* meta;
    const char* name;
    ENUMTypeOfClass kind;
    const char* base;
    const IID* iid;
  };
  // A null base marks the root class, and a null iid a class that must report no interface id; in
  // this table those are the implementation classes.
  const Case cases[] = {
      {XALBaseUnknown::MetaObject(), "XALBaseUnknown", XALTypeOfClassInterface, nullptr,
       &CLSID_XALBaseUnknown},
      {XALEventSubscriber::MetaObject(), "XALEventSubscriber", XALTypeOfClassImplementation,
       "XALBaseUnknown", nullptr},
      {XALCSO::MetaObject(), "XALCSO", XALTypeOfClassImplementation, "XALBaseUnknown", nullptr},
      {XALPLMCompassModel::MetaObject(), "XALPLMCompassModel", XALTypeOfClassImplementation,
       "XALEventSubscriber", nullptr},
      {XALPLMCompass::MetaObject(), "XALPLMCompass", XALTypeOfClassImplementation,
       "XALBaseUnknown", nullptr},
      {XALIPLMCompassFilter::MetaObject(), "XALIPLMCompassFilter", XALTypeOfClassInterface,
       "XALBaseUnknown", &XALIPLMCompassFilter::InterfaceId()},
      {XALIPLMCompassFilter2::MetaObject(), "XALIPLMCompassFilter2", XALTypeOfClassInterface,
       "XALBaseUnknown", &XALIPLMCompassFilter2::InterfaceId()},
      {XALIPLMCompassFetcher::MetaObject(), "XALIPLMCompassFetcher", XALTypeOfClassInterface,
       "XALBaseUnknown", &XALIPLMCompassFetcher::InterfaceId()},
      {XALIPLMCompassAttribute::MetaObject(), "XALIPLMCompassAttribute", XALTypeOfClassInterface,
       "XALBaseUnknown", &XALIPLMCompassAttribute::InterfaceId()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.meta, nullptr);
    EXPECT_STREQ(c.meta->GetName(), c.name);
    EXPECT_EQ(c.meta->GetClassKind(), c.kind);
    if (c.base) {
      ASSERT_NE(c.meta->GetBase(), nullptr);
      EXPECT_STREQ(c.meta->GetBase()->GetName(), c.base);
    } else {
      EXPECT_EQ(c.meta->GetBase(), nullptr);
    }
    if (c.iid) {
      ASSERT_NE(c.meta->GetInterfaceId(), nullptr);
      EXPECT_EQ(*c.meta->GetInterfaceId(), *c.iid);
    } else {
      EXPECT_EQ(c.meta->GetInterfaceId(), nullptr);
    }
    // Every identifier differs from every other.
    for (const Case& d : cases) {
      // Comparing addresses skips the row itself, and rows without an id take no part. An id used
      // twice is reported for both of its rows.
      if (&d != &c && c.iid && d.iid) {
        EXPECT_FALSE(*c.iid == *d.iid) << d.name;
      }
    }
  }
}

TEST(HostMetaObjectTest, InterfaceByDerivation) {
  XALVar<Attribute> attribute = Make<Attribute>();
  struct Case {
    const char* what;
    const IID* iid;
    const char* name;
    bool answered;
  };
  const Case cases[] = {
      {"its interface", &XALIPLMCompassAttribute::InterfaceId(), "XALIPLMCompassAttribute", true},
      {"another compass interface", &XALIPLMCompassFilter2::InterfaceId(),
       "XALIPLMCompassFilter2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Does not depend on the case: the typed query must find the attribute each time. Its
    // reference is dropped at the end of the iteration.
    XALVar<XALIPLMCompassAttribute> byId = XALVar<XALIPLMCompassAttribute>::Query(attribute.get());
    void* byIid = nullptr;
    void* byName = nullptr;
    EXPECT_EQ(XALSucceeded(attribute->QueryInterface(*c.iid, &byIid)), c.answered);
    EXPECT_EQ(XALSucceeded(attribute->QueryInterface(c.name, &byName)), c.answered);
    // The void* carries an XALBaseUnknown pointer, so the expected value is cast to that type
    // before comparing. A refused query leaves null.
    EXPECT_EQ(byIid, c.answered ? static_cast<XALBaseUnknown*>(attribute.get()) : nullptr);
    EXPECT_EQ(byName, byIid);
    EXPECT_EQ(byId.get(), attribute.get());
    // Each answered query gave out a reference of its own. The cast goes back to the type that was
    // stored, since a void* must not be read as another class.
    if (byIid) static_cast<XALBaseUnknown*>(byIid)->Release();
    if (byName) static_cast<XALBaseUnknown*>(byName)->Release();
  }
  // Back at 1, so an answered query adds exactly one reference and a refused one adds none.
  EXPECT_EQ(attribute->GetRefCount(), 1u);
}

}  // namespace
