// Components, their counts and allocation hook, meta-objects, the guard, the
// dictionary, instantiation by class name and module records.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "host/XALObjectModel.h"
#include "host/XALVar.h"
#include "reference/host/XALHostControl.h"
#include "tests/support/recorders/ComponentFailures.h"

namespace {

// An interface of this test, kind 2, and two classes that derive from it:
// OmTestDerived -> OmTestCounted -> OmTestIWidget -> XALBaseUnknown.
constexpr IID kIIDWidget = {
    0x6A0F7E10, 0x11C2, 0x4D3B, {0x90, 0x01, 0x5E, 0x7C, 0x2A, 0x44, 0x10, 0x01}};
// Differs from the widget id in the last byte only, so a comparison that stopped short of the full
// id would wrongly match.
constexpr IID kIIDUnknownToAll = {
    0x6A0F7E10, 0x11C2, 0x4D3B, {0x90, 0x01, 0x5E, 0x7C, 0x2A, 0x44, 0x10, 0xFF}};

// The meta-object is made on the first call and never deleted, so pointers to it stay valid until
// the process ends.
const XALMetaClass* WidgetMeta() {
  static const XALMetaClass* meta =
      new XALMetaClass("OmTestIWidget", XALTypeOfClassInterface, XALBaseUnknown::MetaObject(),
                       "XALNull", "OmTest", 0, CLSID{}, &kIIDWidget, nullptr);
  return meta;
}

// There is no C++ class for the widget interface: the derivation exists only in the meta-object
// chain, and that chain is what QueryInterface and IsAKindOf follow.
class Counted : public XALBaseUnknown {
 public:
  static const XALMetaClass* MetaObject() {
    // Looks the meta-object up by class name and creates it the first time. Evaluating the base
    // argument also creates the widget's meta-object, so the chain is complete before this class
    // can be used.
    return vek::internal::fct_RetrieveMetaObject("OmTestCounted", XALTypeOfClassImplementation,
                                                 WidgetMeta(), "XALNull", "OmTest",
                                                 sizeof(Counted));
  }
  // This override makes an object answer as its own class when called through a base pointer; a
  // class without it answers as the nearest base that has one.
  const XALMetaClass* GetMetaObject() const override { return MetaObject(); }

 protected:
  ~Counted() override = default;
};

class Derived : public Counted {
 public:
  static const XALMetaClass* MetaObject() {
    // Passing the meta-object of Counted as the base puts this class one step further down the
    // chain, so it inherits the widget interface and any dictionary entry of Counted.
    return vek::internal::fct_RetrieveMetaObject("OmTestDerived", XALTypeOfClassImplementation,
                                                 Counted::MetaObject(), "XALNull", "OmTest",
                                                 sizeof(Derived));
  }
  const XALMetaClass* GetMetaObject() const override { return MetaObject(); }

 protected:
  ~Derived() override = default;
};

/// A component with no meta-object of its own (it answers as XALBaseUnknown).
class Plain : public XALBaseUnknown {
 protected:
  ~Plain() override = default;
};

/// Its destructor takes and gives back a reference on itself.
class SelfHolding : public XALBaseUnknown {
 protected:
  // The handle takes a reference while the object is already being destroyed and gives it back at
  // once, so the count reaches zero a second time. That second time must not start another
  // destruction.
  ~SelfHolding() override { XALBaseUnknown_var self(this); }
};

TEST(ComponentTest, CountsReferencesAndDiesAtTheLastRelease) {
  long live = xalhost::LiveComponentCount();
  long allocations = lumotest::ComponentAllocationCount();
  Counted* component = new Counted;
  ASSERT_NE(component, nullptr);
  EXPECT_EQ(xalhost::LiveComponentCount(), live + 1);
  EXPECT_EQ(lumotest::ComponentAllocationCount(), allocations + 1);
  EXPECT_EQ(component->GetRefCount(), 1u);
  EXPECT_EQ(component->AddRef(), 2u);
  EXPECT_EQ(component->Release(), 1u);
  EXPECT_EQ(xalhost::LiveComponentCount(), live + 1);
  EXPECT_EQ(component->Release(), 0u);
  EXPECT_EQ(xalhost::LiveComponentCount(), live);
}

TEST(ComponentTest, DestructorThatHoldsItselfDoesNotDestroyTwice) {
  long live = xalhost::LiveComponentCount();
  SelfHolding* component = new SelfHolding;
  ASSERT_NE(component, nullptr);
  EXPECT_EQ(component->Release(), 0u);
  EXPECT_EQ(xalhost::LiveComponentCount(), live);
}

TEST(ComponentTest, AllocationFailureHookFailsTheNthAllocationOnce) {
  for (long n : {1L, 2L, 4L}) {
    SCOPED_TRACE(n);
    long live = xalhost::LiveComponentCount();
    long allocations = lumotest::ComponentAllocationCount();
    lumotest::FailComponentAllocationAt(n);
    std::vector<XALBaseUnknown_var> made;
    std::vector<bool> succeeded;
    for (long i = 1; i <= n + 2; ++i) {
      Plain* p = new Plain;
      succeeded.push_back(p != nullptr);
      made.push_back(XALBaseUnknown_var::Adopt(p));
    }
    for (long i = 1; i <= n + 2; ++i) EXPECT_EQ(succeeded[i - 1], i != n) << "allocation " << i;
    // Failed attempts are counted too; only the made ones are live.
    EXPECT_EQ(lumotest::ComponentAllocationCount(), allocations + n + 2);
    EXPECT_EQ(xalhost::LiveComponentCount(), live + n + 1);
  }
}

TEST(ComponentTest, AllocationFailureHookTurnsOff) {
  lumotest::FailComponentAllocationAt(1);
  lumotest::FailComponentAllocationAt(0);
  XALBaseUnknown_var made = Make<Plain>();
  EXPECT_TRUE(made);
  lumotest::FailComponentAllocationAt(1);
  lumotest::FailComponentAllocationAt(-3);  // also off
  EXPECT_TRUE(Make<Plain>());
}

TEST(ComponentTest, TrivialOperations) {
  XALBaseUnknown_var a = Make<Plain>();
  XALBaseUnknown_var b = Make<Plain>();
  EXPECT_EQ(a->IsNull(), 0);
  EXPECT_EQ(a->GetImpl(), a.get());
  EXPECT_NE(a->IsEqual(a.get()), 0);
  EXPECT_EQ(a->IsEqual(b.get()), 0);
  EXPECT_EQ(a->IsEqual(nullptr), 0);
  // Starts at a value other than 0 so that the check proves the call wrote its answer.
  unsigned int count = 7;
  EXPECT_EQ(a->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
  // Starts as a non-null pointer, because the failing call has to set it to null and not leave it
  // as it was.
  void* info = &count;
  EXPECT_TRUE(XALFailed(a->GetTypeInfo(0, 0, &info)));
  EXPECT_EQ(info, nullptr);
  EXPECT_TRUE(XALFailed(a->Invoke(1, kIIDWidget, 0, 0, nullptr, nullptr, nullptr, nullptr)));
  EXPECT_EQ(a->ChangeComponentState(1), S_OK);
}

// A handle converts implicitly only towards a base; from a base it converts
// explicitly, and only when the object really is of the class.
static_assert(std::is_convertible_v<XALVar<Derived>, XALVar<Counted>>);
static_assert(std::is_convertible_v<XALVar<Derived>, XALBaseUnknown_var>);
static_assert(!std::is_convertible_v<XALVar<Counted>, XALVar<Derived>>);
static_assert(!std::is_convertible_v<XALBaseUnknown_var, XALVar<Counted>>);
// Going down from a base handle compiles only when it is written out, and the result can be null
// if the object is of another class.
static_assert(std::is_constructible_v<XALVar<Derived>, const XALVar<Counted>&>);
// Between unrelated classes even the explicit form is rejected at compile time.
static_assert(!std::is_constructible_v<XALVar<Plain>, const XALVar<Counted>&>);
// Only the last Release deletes a component.
static_assert(!std::is_destructible_v<XALBaseUnknown>);
// The derived class must repeat the protected destructor; an implicit public one would allow a
// plain delete that bypasses the reference count.
static_assert(!std::is_destructible_v<Counted>);

TEST(HandleTest, ConvertsFromABaseOnlyToTheClassTheObjectIs) {
  struct Case {
    const char* what;
    XALVar<Counted> from;
    bool converts;
  };
  const Case cases[] = {
      {"a derived object", XALVar<Counted>(Make<Derived>()), true},
      {"an object of the base class itself", Make<Counted>(), false},
      {"a null handle", XALVar<Counted>(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The handle in the table already owns a reference, so the checks look at the change from this
    // value. A null handle has no object to ask.
    const ULONG before = c.from ? c.from->GetRefCount() : 0;
    // The conversion checks the actual class of the object. On success it adds a reference of its
    // own; otherwise the new handle is null and the count stays as it was.
    const XALVar<Derived> derived(c.from);
    EXPECT_EQ(derived.get() != nullptr, c.converts);
    if (c.converts) {
      EXPECT_EQ(static_cast<Counted*>(derived.get()), c.from.get());
      EXPECT_EQ(c.from->GetRefCount(), before + 1);  // the new handle's reference
    } else if (c.from) {
      EXPECT_EQ(c.from->GetRefCount(), before);
    }
  }
}

TEST(HandleTest, MakeStartsTheCountAtOneOrGivesNullWhenTheAllocationFails) {
  const long live = xalhost::LiveComponentCount();
  {
    const XALVar<Counted> made = Make<Counted>();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetRefCount(), 1u);
    EXPECT_EQ(xalhost::LiveComponentCount(), live + 1);
  }
  EXPECT_EQ(xalhost::LiveComponentCount(), live);
  lumotest::FailComponentAllocationAt(1);
  EXPECT_FALSE(Make<Counted>());
  EXPECT_EQ(xalhost::LiveComponentCount(), live);
  lumotest::FailComponentAllocationAt(0);
}

TEST(QueryInterfaceTest, ByDerivation) {
  struct Case {
    const char* what;
    const IID* iid;
    bool answered;
  };
  // Derived reaches the widget id through Counted, two steps up its meta-object chain, and the
  // root id at the end of the same chain.
  const Case cases[] = {
      {"the root", &CLSID_XALBaseUnknown, true},
      {"an interface of a base class", &kIIDWidget, true},
      {"an interface nobody implements", &kIIDUnknownToAll, false},
  };
  XALVar<Derived> component = Make<Derived>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A non-null start value, so that a refusal is seen to set the pointer to null.
    void* out = reinterpret_cast<void*>(1);
    HRESULT result = component->QueryInterface(*c.iid, &out);
    if (c.answered) {
      EXPECT_EQ(result, S_OK);
      // The answer is the component itself, because the interface comes through derivation and no
      // separate object is needed.
      EXPECT_EQ(out, static_cast<XALBaseUnknown*>(component.get()));
      EXPECT_EQ(component->GetRefCount(), 2u);
      // The query added a reference for the caller, which brings the count to 2. It is given back
      // here so that the next row starts from 1 again.
      static_cast<XALBaseUnknown*>(out)->Release();
    } else {
      EXPECT_EQ(result, E_NOINTERFACE);
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(component->GetRefCount(), 1u);
    }
  }
  // With nowhere to put the answer the call must fail, and it must not leave a reference behind.
  EXPECT_TRUE(XALFailed(component->QueryInterface(kIIDWidget, static_cast<void**>(nullptr))));
  EXPECT_EQ(component->GetRefCount(), 1u);
}

TEST(QueryInterfaceTest, ByName) {
  struct Case {
    const char* name;
    bool answered;
  };
  // Only names of interfaces are answered. OmTestCounted is in the chain of the object but is a
  // class, so it is refused like an unknown, empty or null name.
  const Case cases[] = {
      {"OmTestIWidget", true},
      {"XALBaseUnknown", true},
      {"OmTestCounted", false},  // a class, not an interface
      {"NoSuchInterface", false},
      {"", false},
      {nullptr, false},
  };
  // The interface must have its meta-object before its name can be looked up, so it is created
  // here regardless of which tests ran earlier.
  WidgetMeta();
  XALVar<Derived> component = Make<Derived>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    void* out = reinterpret_cast<void*>(1);
    HRESULT result = component->QueryInterface(c.name, &out);
    EXPECT_EQ(XALSucceeded(result), c.answered);
    EXPECT_EQ(out, c.answered ? static_cast<XALBaseUnknown*>(component.get()) : nullptr);
    // Gives back the reference of each successful query; otherwise the final count check would not
    // hold.
    if (out) static_cast<XALBaseUnknown*>(out)->Release();
  }
  EXPECT_EQ(component->GetRefCount(), 1u);
}

TEST(MetaObjectTest, IsAAndIsAKindOfFollowTheChain) {
  struct Case {
    const char* name;
    int derived;
    int counted;
    int plain;
  };
  // A class is a kind of itself and of everything above it, but not of what is below: Counted is
  // not an OmTestDerived. The row OmTestDerivedX shows that the whole name has to match and not
  // just its start.
  const Case cases[] = {
      {"OmTestDerived", 1, 0, 0}, {"OmTestCounted", 1, 1, 0}, {"OmTestIWidget", 1, 1, 0},
      {"XALBaseUnknown", 1, 1, 1}, {"XALCSO", 0, 0, 0},       {"OmTestDerivedX", 0, 0, 0},
      {"", 0, 0, 0},              {nullptr, 0, 0, 0},
  };
  XALVar<Derived> derived = Make<Derived>();
  XALVar<Counted> counted = Make<Counted>();
  XALVar<Plain> plain = Make<Plain>();
  EXPECT_STREQ(derived->IsA(), "OmTestDerived");
  EXPECT_STREQ(counted->IsA(), "OmTestCounted");
  EXPECT_STREQ(plain->IsA(), "XALBaseUnknown");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    EXPECT_EQ(derived->IsAKindOf(c.name), c.derived);
    EXPECT_EQ(counted->IsAKindOf(c.name), c.counted);
    EXPECT_EQ(plain->IsAKindOf(c.name), c.plain);
  }
}

TEST(MetaObjectTest, RetrieveGivesTheSameObjectAndKeepsItsOwnTexts) {
  std::string name = "OmTestRetrieved";
  std::string late = "XALNull";
  XALMetaClass* first = vek::internal::fct_RetrieveMetaObject(
      name.c_str(), XALTypeOfClassImplementation, Counted::MetaObject(), late.c_str(), "OmTest",
      24);
  ASSERT_NE(first, nullptr);
  // The caller's texts may go away; later calls with other fields change nothing.
  name.replace(0, 5, "Xxxxx");
  // Both strings are overwritten with texts of the same length. A meta-object that had kept the
  // caller's pointers instead of copying would probably show the new characters in the checks
  // below.
  late = "Changed";
  XALMetaClass* again = vek::internal::fct_RetrieveMetaObject(
      "OmTestRetrieved", XALTypeOfClassInterface, nullptr, "Other", "Other", 99);
  // The name alone decides which object comes back. The kind, base, texts and size of the second
  // call are ignored, as the following checks of the first call's values show.
  EXPECT_EQ(again, first);
  EXPECT_STREQ(first->GetName(), "OmTestRetrieved");
  EXPECT_EQ(first->GetClassKind(), XALTypeOfClassImplementation);
  EXPECT_EQ(first->GetBase(), Counted::MetaObject());
  EXPECT_STREQ(first->GetLateTypeName(), "XALNull");
  EXPECT_STREQ(first->GetFrameworkName(), "OmTest");
  EXPECT_EQ(first->GetInstanceSize(), 24u);
  EXPECT_EQ(first->GetInterfaceId(), nullptr);
  EXPECT_EQ(first->GetImplementation(), nullptr);

  // There is nothing to register without a name, so the answer is null.
  EXPECT_EQ(vek::internal::fct_RetrieveMetaObject(nullptr, XALTypeOfClassImplementation, nullptr,
                                                  "", "", 0),
            nullptr);
}

TEST(MetaObjectTest, ClassIdsComeFromTheName) {
  const XALMetaClass* a = vek::internal::fct_RetrieveMetaObject(
      "OmTestIdA", XALTypeOfClassImplementation, nullptr, "", "", 0);
  const XALMetaClass* b = vek::internal::fct_RetrieveMetaObject(
      "OmTestIdB", XALTypeOfClassImplementation, nullptr, "", "", 0);
  // These two calls differ only in the name, so different ids must come from it. The next check
  // makes sure that the id is not simply left empty.
  EXPECT_FALSE(a->GetClassId() == b->GetClassId());
  EXPECT_FALSE(a->GetClassId() == CLSID{});
}

TEST(MetaObjectTest, TieMetaObject) {
  constexpr IID kIIDTied = {
      0x6A0F7E10, 0x11C2, 0x4D3B, {0x90, 0x01, 0x5E, 0x7C, 0x2A, 0x44, 0x10, 0x02}};
  // A tie's meta-object joins an interface to the class that implements it. The interface becomes
  // its base, while the implementing class is stored separately and is not part of the chain.
  XALMetaClass* tie = vek::internal::Tie_InitMetaObject(kIIDTied, "OmTestITied", WidgetMeta(),
                                                        Counted::MetaObject(), XALTypeOfClassTie);
  ASSERT_NE(tie, nullptr);
  EXPECT_EQ(tie->GetClassKind(), XALTypeOfClassTie);
  ASSERT_NE(tie->GetInterfaceId(), nullptr);
  EXPECT_EQ(*tie->GetInterfaceId(), kIIDTied);
  EXPECT_EQ(tie->GetBase(), WidgetMeta());
  EXPECT_EQ(tie->GetImplementation(), Counted::MetaObject());
  // The name is "TIE", then the interface name, then the name of the implementing class, so each
  // pair has a name of its own and a second call with the same pair finds the same object.
  EXPECT_STREQ(tie->GetName(), "TIEOmTestITiedOmTestCounted");
  EXPECT_EQ(vek::internal::Tie_InitMetaObject(kIIDTied, "OmTestITied", WidgetMeta(),
                                              Counted::MetaObject(), XALTypeOfClassTie),
            tie);
}

TEST(GuardTest, NestsOnOneThreadAndExcludesOthers) {
  std::atomic<bool> released{false};
  std::atomic<bool> sawRelease{false};
  // Declared outside the block because the thread can be joined only after the outer guard is
  // gone; joining it inside would wait forever.
  std::thread other;
  {
    vek::internal::om_guard outer;
    {
      vek::internal::om_guard inner;  // a nested acquisition must not block
      // The thread starts while both guards are held, so it has to wait at its own guard. What it
      // then reads from released tells whether it got in too early.
      other = std::thread([&] {
        vek::internal::om_guard guard;
        sawRelease = released.load();
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // By now the inner guard has ended and the outer one still holds. If ending the inner guard
    // freed the lock completely, the thread would get in during this pause and read false.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Set before the outer guard ends, so a thread that waited correctly must see true. The pauses
    // only give a faulty guard time to show itself; the correct result does not depend on them.
    released = true;
  }
  other.join();
  EXPECT_TRUE(sawRelease);
}

// ---------------------------------------------------------------------------
// The dictionary. Every registration runs in the table of a module record
// made by the test, so that its destruction withdraws the entries again.

constexpr IID kIIDGadget = {
    0x6A0F7E10, 0x11C2, 0x4D3B, {0x90, 0x01, 0x5E, 0x7C, 0x2A, 0x44, 0x10, 0x03}};

// No component class except Gadget has this interface in its chain, so for any other class a query
// for it can succeed only through a dictionary entry.
const XALMetaClass* GadgetMeta() {
  static const XALMetaClass* meta =
      new XALMetaClass("OmTestIGadget", XALTypeOfClassInterface, XALBaseUnknown::MetaObject(),
                       "XALNull", "OmTest", 0, CLSID{}, &kIIDGadget, nullptr);
  return meta;
}

/// Derives from the gadget interface (by its meta chain).
class Gadget : public XALBaseUnknown {
 public:
  static const XALMetaClass* MetaObject() {
    return vek::internal::fct_RetrieveMetaObject("OmTestGadget", XALTypeOfClassImplementation,
                                                 GadgetMeta(), "XALNull", "OmTest",
                                                 sizeof(Gadget));
  }
  const XALMetaClass* GetMetaObject() const override { return MetaObject(); }

 protected:
  ~Gadget() override = default;
};

/// A class whose gadget entry cannot make anything.
class Hollow : public XALBaseUnknown {
 public:
  // Its base is the root, so the gadget interface can come neither from derivation nor from an
  // entry of Counted.
  static const XALMetaClass* MetaObject() {
    return vek::internal::fct_RetrieveMetaObject("OmTestHollow", XALTypeOfClassImplementation,
                                                 XALBaseUnknown::MetaObject(), "XALNull",
                                                 "OmTest", sizeof(Hollow));
  }
  const XALMetaClass* GetMetaObject() const override { return MetaObject(); }

 protected:
  ~Hollow() override = default;
};

// GadgetAllowed reads this on every call, so a test can switch the condition without registering
// again. TearDown sets it back to 1.
int g_gadgetAllowed = 1;
// Ignores both arguments and makes a separate component. The reference it starts with is the one
// that the caller of QueryInterface receives.
IUnknown* CreateHelperGadget(XALBaseUnknown*, XALBaseUnknown*) { return new Gadget; }
IUnknown* CreateNothing(XALBaseUnknown*, XALBaseUnknown*) { return nullptr; }
int GadgetAllowed(XALBaseUnknown*) { return g_gadgetAllowed; }

XALBaseUnknown* CreateCounted() { return new Counted; }
XALBaseUnknown* CreateGadget() { return new Gadget; }

// Declared ahead because the table needs the addresses of these functions before their bodies
// appear.
XALOMModule* RegisterGadgetForCounted();
XALOMModule* RegisterNothingForHollow();
XALOMModule* RegisterClasses();

// The first slot of a table is null and is passed over; the functions after it run in order.
XALOMRegistrationFunction const g_dictionaryTable[] = {nullptr, &RegisterGadgetForCounted,
                                                       &RegisterNothingForHollow,
                                                       &RegisterClasses};
// The registration functions answer with this pointer, so it must be set before the table runs.
XALOMModule* g_dictionaryModule = nullptr;

XALOMModule* RegisterGadgetForCounted() {
  // Ties the entry to Counted, not to Derived, so that a query on a Derived object has to walk up
  // the chain to find it.
  XALFillDictionary::Register(Counted::MetaObject(), GadgetMeta(), &CreateHelperGadget,
                              &GadgetAllowed, 1);
  return g_dictionaryModule;
}
XALOMModule* RegisterNothingForHollow() {
  // With no condition function a query goes straight to the creation function, which here gives
  // nothing.
  XALFillDictionary::Register(Hollow::MetaObject(), GadgetMeta(), &CreateNothing, nullptr, 1);
  return g_dictionaryModule;
}
XALOMModule* RegisterClasses() {
  // These names are separate from the meta-object names: XALInstantiateComponent is called with
  // OmTestCountedClass, while the class calls itself OmTestCounted.
  XALFillDictionary::RegisterFunctionCreation("OmTestCountedClass", &CreateCounted);
  XALFillDictionary::RegisterFunctionCreation("OmTestGadgetClass", &CreateGadget);
  return g_dictionaryModule;
}

/// Runs the dictionary table for the test's length.
class DictionaryTest : public testing::Test {
 protected:
  void SetUp() override {
    // Running the other pending modules first means that the second call has only this record left
    // and must answer exactly 1.
    xalhost::RegisterLinkedModules();  // whatever else is linked runs first
    _module = new XALOMModule(XALOMModuleInfo{"OmTestDictionary", std::begin(g_dictionaryTable),
                                              std::end(g_dictionaryTable)});
    // Has to come before the next call, because the functions in the table return this pointer.
    g_dictionaryModule = _module;
    ASSERT_EQ(xalhost::RegisterLinkedModules(), 1);
  }
  void TearDown() override {
    // Destroying the record withdraws its entries, so other tests do not find the gadget interface
    // on Counted or the two class names.
    delete _module;
    g_dictionaryModule = nullptr;
    g_gadgetAllowed = 1;
  }

 private:
  XALOMModule* _module = nullptr;
};

TEST(ToCreateBOATest, GivesTheObjectOnlyWhenItDerivesFromTheInterface) {
  XALVar<Gadget> gadget = Make<Gadget>();
  // When the object derives from the interface, the object itself comes back with one more
  // reference, which the caller has to release.
  IUnknown* given = ToCreateBOA(gadget.get(), nullptr, Gadget::MetaObject(), kIIDGadget, nullptr);
  EXPECT_EQ(given, static_cast<IUnknown*>(gadget.get()));
  EXPECT_EQ(gadget->GetRefCount(), 2u);
  // The checks above do not end the test when they fail, so the pointer can still be null here.
  if (given) given->Release();

  XALVar<Counted> counted = Make<Counted>();
  // Counted lacks the interface in its own chain, so the answer is null and no reference is taken.
  EXPECT_EQ(ToCreateBOA(counted.get(), nullptr, Counted::MetaObject(), kIIDGadget, nullptr),
            nullptr);
  EXPECT_EQ(counted->GetRefCount(), 1u);
  EXPECT_EQ(ToCreateBOA(nullptr, nullptr, Gadget::MetaObject(), kIIDGadget, nullptr), nullptr);
}

TEST_F(DictionaryTest, QueryInterfaceAsksTheEntriesAlongTheChain) {
  struct Case {
    const char* what;
    bool derivedObject;  // else a Hollow
    int allowed;
    HRESULT expected;
  };
  // A condition that answers 0 makes the query end as if the interface did not exist. A creation
  // function that gives nothing is reported as a lack of memory instead, so callers can tell the
  // two apart.
  const Case cases[] = {
      {"entry of a base class, condition holds", true, 1, S_OK},
      {"entry of a base class, condition fails", true, 0, E_NOINTERFACE},
      {"creation function gives nothing", false, 1, E_OUTOFMEMORY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_gadgetAllowed = c.allowed;
    // Both branches are turned into the same handle type, as the conditional operator requires.
    XALBaseUnknown_var object =
        c.derivedObject ? XALBaseUnknown_var(Make<Derived>()) : XALBaseUnknown_var(Make<Hollow>());
    // Taken after the object exists, so the one extra live component found below can only be the
    // helper.
    long live = xalhost::LiveComponentCount();
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(object->QueryInterface(kIIDGadget, &out), c.expected);
    if (c.expected == S_OK) {
      ASSERT_NE(out, nullptr);
      auto* gadget = static_cast<XALBaseUnknown*>(out);
      EXPECT_STREQ(gadget->IsA(), "OmTestGadget");  // what the creation function made
      EXPECT_EQ(xalhost::LiveComponentCount(), live + 1);
      // The helper has its own count, so this Release destroys it and does not touch the object
      // that was queried.
      gadget->Release();
    } else {
      EXPECT_EQ(out, nullptr);
    }
    // Neither the successful nor the failed queries may leave a reference on the queried object.
    EXPECT_EQ(object->GetRefCount(), 1u);
  }
}

TEST_F(DictionaryTest, InstantiateComponent) {
  struct Case {
    const char* what;
    const char* className;
    const IID* iid;
    long failAllocation;
    bool made;
  };
  const Case cases[] = {
      {"registered class, implemented interface", "OmTestGadgetClass", &kIIDGadget, 0, true},
      {"registered class, the root", "OmTestCountedClass", &CLSID_XALBaseUnknown, 0, true},
      {"unknown class name", "OmTestNoSuchClass", &CLSID_XALBaseUnknown, 0, false},
      {"null class name", nullptr, &CLSID_XALBaseUnknown, 0, false},
      {"interface refused", "OmTestCountedClass", &kIIDUnknownToAll, 0, false},
      {"allocation fails", "OmTestGadgetClass", &kIIDGadget, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    long live = xalhost::LiveComponentCount();
    lumotest::FailComponentAllocationAt(c.failAllocation);
    void* out = reinterpret_cast<void*>(1);
    HRESULT result = XALInstantiateComponent(c.className, *c.iid, &out);
    lumotest::FailComponentAllocationAt(0);
    EXPECT_EQ(XALSucceeded(result), c.made);
    if (c.made) {
      ASSERT_NE(out, nullptr);
      auto* made = static_cast<XALBaseUnknown*>(out);
      EXPECT_EQ(made->GetRefCount(), 1u);  // the creation reference was given back
      EXPECT_EQ(xalhost::LiveComponentCount(), live + 1);
      made->Release();
    } else {
      EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(xalhost::LiveComponentCount(), live);
  }
}

// ---------------------------------------------------------------------------
// Module records.

std::vector<int>& LinkedCalls() {
  static std::vector<int> calls;
  return calls;
}

XALOMModule* LinkedFirst();
XALOMModule* LinkedSecond();

// Creating a module record only makes its table known; the functions run at the next call of
// RegisterLinkedModules.
XALOMRegistrationFunction const g_linkedTable[] = {nullptr, &LinkedFirst, &LinkedSecond};
// Built by static initialisation, like a library linked into the program.
XALOMModule g_linkedModule(XALOMModuleInfo{"OmTestLinked", std::begin(g_linkedTable),
                                           std::end(g_linkedTable)});

// Leaves its number in the list, so a test can see both the order of the calls and any repetition,
// and answers with the record it belongs to.
XALOMModule* LinkedFirst() {
  LinkedCalls().push_back(1);
  return &g_linkedModule;
}
XALOMModule* LinkedSecond() {
  LinkedCalls().push_back(2);
  return &g_linkedModule;
}

TEST(ModuleTest, LinkedModuleTableRunsOnceInOrder) {
  // The result is not checked, because an earlier test may already have run the table. Either way
  // the list must read 1, 2 afterwards.
  xalhost::RegisterLinkedModules();
  EXPECT_EQ(LinkedCalls(), (std::vector<int>{1, 2}));
  // Nothing is pending any more, so the call answers 0 and no function runs a second time.
  EXPECT_EQ(xalhost::RegisterLinkedModules(), 0);
  EXPECT_EQ(LinkedCalls(), (std::vector<int>{1, 2}));
  EXPECT_STREQ(g_linkedModule.GetInfo().name, "OmTestLinked");
}

TEST(ModuleTest, WithdrawnModuleTakesItsEntriesAlong) {
  xalhost::RegisterLinkedModules();
  // Made by hand instead of through the fixture, because the record has to be destroyed in the
  // middle of the test.
  auto* module = new XALOMModule(XALOMModuleInfo{"OmTestDictionary", std::begin(g_dictionaryTable),
                                                 std::end(g_dictionaryTable)});
  g_dictionaryModule = module;
  EXPECT_EQ(xalhost::RegisterLinkedModules(), 1);
  void* out = nullptr;
  // Shows that the entry works while the record exists; otherwise the failure after the deletion
  // would prove nothing.
  ASSERT_EQ(XALInstantiateComponent("OmTestCountedClass", CLSID_XALBaseUnknown, &out), S_OK);
  static_cast<XALBaseUnknown*>(out)->Release();
  delete module;
  g_dictionaryModule = nullptr;
  EXPECT_TRUE(XALFailed(XALInstantiateComponent("OmTestCountedClass", CLSID_XALBaseUnknown, &out)));
  XALVar<Derived> derived = Make<Derived>();
  // The interface entries go together with the class names. Derived found this interface through
  // Counted while the record existed, and now nothing in its chain answers.
  EXPECT_EQ(derived->QueryInterface(kIIDGadget, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // The destroyed record must no longer be counted or run.
  EXPECT_EQ(xalhost::RegisterLinkedModules(), 0);
}

TEST(ModuleTest, EmptyAndMissingTablesRunNothing) {
  xalhost::RegisterLinkedModules();
  // A table that holds only the null slot is valid: its module is counted, although there is no
  // function to run.
  XALOMRegistrationFunction const onlyNull[] = {nullptr};
  XALOMModule empty(XALOMModuleInfo{"OmTestEmpty", std::begin(onlyNull), std::end(onlyNull)});
  XALOMModule missing(XALOMModuleInfo{"OmTestMissing", nullptr, nullptr});
  // The bounds are swapped, so a loop that only stopped on reaching the end would run off the
  // table.
  XALOMModule reversed(XALOMModuleInfo{"OmTestReversed", std::end(g_linkedTable),
                                       std::begin(g_linkedTable)});
  std::size_t before = LinkedCalls().size();
  // Only the record that has a table counts; the reversed bounds are refused.
  EXPECT_EQ(xalhost::RegisterLinkedModules(), 1);
  // The reversed record points at the table of the linked module, so if it had run, more numbers
  // would have appeared in the list.
  EXPECT_EQ(LinkedCalls().size(), before);
}

}  // namespace
