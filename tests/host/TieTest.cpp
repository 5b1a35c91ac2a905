// Tie adapters of both forms, reached through the dictionary: an engine
// component gives an IUnknown-based throttle and a XALBaseUnknown-based gauge.
#include <gtest/gtest.h>

#include <iterator>
#include <new>

#include "host/XALObjectModel.h"
#include "host/XALVar.h"
#include "reference/host/XALHostControl.h"
#include "tests/support/recorders/ComponentFailures.h"

namespace {

// Checks two kinds of adapter that put an interface in front of a component which does not derive
// from it. SetUp registers the adapters' factories in the dictionary, so QueryInterface on an
// Engine gives a ThrottleTie or a GaugeTie, which holds a reference on the engine and forwards its
// one interface method to it. ThrottleTie keeps implementation, count and link in its own fields
// and hands them to the Tie_ helpers; GaugeTie is itself a component and uses the count and
// implementation of its base. Both classes track their live adapters in a static slot, which
// TearDown expects to be back at zero.
constexpr IID kIIDThrottle = {
    0x7B1E2C30, 0x44A1, 0x4F20, {0xA1, 0x02, 0x33, 0x90, 0x5D, 0x61, 0x20, 0x01}};
constexpr IID kIIDGauge = {
    0x7B1E2C30, 0x44A1, 0x4F20, {0xA1, 0x02, 0x33, 0x90, 0x5D, 0x61, 0x20, 0x02}};
// No registration function names this IID, so a query for it must fail even after an adapter has
// passed it on to the engine. It differs from the other two only in its last byte.
constexpr IID kIIDNowhere = {
    0x7B1E2C30, 0x44A1, 0x4F20, {0xA1, 0x02, 0x33, 0x90, 0x5D, 0x61, 0x20, 0xFF}};

/// The implementation: it derives from neither interface.
class Engine : public XALBaseUnknown {
 public:
  static const XALMetaClass* MetaObject() {
    // The parent given here is XALBaseUnknown, so neither interface can be found through Engine's
    // ancestry; they are reached through the dictionary entries registered for this metaobject.
    return vek::internal::fct_RetrieveMetaObject("OmTestEngine", XALTypeOfClassImplementation,
                                                 XALBaseUnknown::MetaObject(), "XALNull",
                                                 "OmTest", sizeof(Engine));
  }
  const XALMetaClass* GetMetaObject() const override { return MetaObject(); }
  // Not an override of anything: the adapters cast their stored pointer to Engine to call Speed
  // and Level. The two values differ, so a call forwarded to the wrong method shows.
  int Speed() const { return 120; }
  int Level() const { return 7; }

 protected:
  // Protected, so a test cannot delete an Engine directly or put one on the stack; it ends when
  // its last reference is released.
  ~Engine() override = default;
};

/// An IUnknown-based interface.
class IOmThrottle : public IUnknown {
 public:
  static const IID& InterfaceId() { return kIIDThrottle; }
  virtual int Speed() = 0;

 protected:
  // Neither public nor virtual: deleting through an IOmThrottle pointer does not compile, and
  // ThrottleTie deletes itself as its own final type.
  ~IOmThrottle() = default;
};

/// A XALBaseUnknown-based interface.
class XALIOmGauge : public XALBaseUnknown {
 public:
  static const IID& InterfaceId() { return kIIDGauge; }
  static const XALMetaClass* MetaObject() {
    // Built on the first call and not deleted, so each call returns the same pointer for the rest
    // of the process.
    static const XALMetaClass* meta =
        new XALMetaClass("XALIOmGauge", XALTypeOfClassInterface, XALBaseUnknown::MetaObject(),
                         "XALNull", "OmTest", sizeof(XALIOmGauge), CLSID{}, &kIIDGauge, nullptr);
    return meta;
  }
  virtual int Level() = 0;

 protected:
  ~XALIOmGauge() override = default;
};

// Passed to Tie_Construct as the creation function of both adapters; it gives no object, whatever
// its arguments.
IUnknown* NoCreation(XALBaseUnknown*, XALBaseUnknown*) { return nullptr; }

/// Four fields: table, implementation, count, link.
class ThrottleTie final : public IOmThrottle {
 public:
  static const XALMetaClass* MetaObject() {
    // IOmThrottle has no metaobject, so the interface is described by IID and name with a null
    // metaobject; GaugeTie passes that of XALIOmGauge instead.
    return vek::internal::Tie_InitMetaObject(kIIDThrottle, "IOmThrottle", nullptr,
                                             Engine::MetaObject(), XALTypeOfClassTie);
  }
  static vek::internal::XALTieSlot slot;

  static IUnknown* Create(XALBaseUnknown* implementation, XALBaseUnknown* second) {
    // The nothrow form gives null instead of throwing, which is what makes the check below
    // meaningful.
    auto* adapter = new (std::nothrow) ThrottleTie;
    if (!adapter) return nullptr;
    const XALMetaClass* engine = Engine::MetaObject();
    // The helper gets the addresses of the implementation and link fields because it cannot reach
    // them through the interface. The count is not passed: its initializer has already given the
    // caller one reference. Afterwards the adapter holds the engine, whose count goes from 1 to 2.
    vek::internal::Tie_Construct(adapter, MetaObject(), &adapter->_implementation, 0,
                                 implementation, engine->GetClassId(), engine->GetClassKind(),
                                 &slot, &NoCreation, second, &adapter->_link);
    return adapter;
  }

  // Three outcomes, as the tests show: the adapter's own IID gives the adapter, the root IID gives
  // the implementation, and anything else is asked of the implementation.
  HRESULT QueryInterface(const IID& iid, void** out) override {
    return vek::internal::Tie_Query(this, MetaObject(), _implementation, _link, iid, out);
  }
  ULONG AddRef() override { return vek::internal::Tie_AddRef(this, MetaObject(), &_count); }
  ULONG Release() override {
    // A nonzero result means the last reference is gone. The literal 0 is returned because _count
    // may not be read once the object is deleted.
    if (vek::internal::Tie_Release(this, MetaObject(), &_count)) {
      delete this;
      return 0;
    }
    return _count;
  }
  // The cast is unchecked. It holds because RegisterThrottle registers this factory for Engine's
  // metaobject alone.
  int Speed() override { return static_cast<Engine*>(_implementation)->Speed(); }

  ULONG Count() const { return _count; }
  XALBaseUnknown* Implementation() const { return _implementation; }

 private:
  // Runs while the fields still exist, so the helper can work on them through their addresses.
  // After it the engine has lost the adapter's reference and the slot counts one adapter less.
  ~ThrottleTie() { vek::internal::Tie_Destruct(this, &_implementation, &_link); }

  XALBaseUnknown* _implementation = nullptr;
  // Starts at one: the reference that Create hands to its caller.
  ULONG _count = 1;
  void* _link = nullptr;
};
vek::internal::XALTieSlot ThrottleTie::slot;

/// A component itself; its count is the component's own.
class GaugeTie final : public XALIOmGauge {
 public:
  static const XALMetaClass* MetaObject() {
    return vek::internal::Tie_InitMetaObject(kIIDGauge, "XALIOmGauge", XALIOmGauge::MetaObject(),
                                             Engine::MetaObject(), XALTypeOfClassTie);
  }
  static vek::internal::XALTieSlot slot;

  static IUnknown* Create(XALBaseUnknown* implementation, XALBaseUnknown* second) {
    auto* adapter = new GaugeTie;
    if (!adapter) return nullptr;
    const XALMetaClass* engine = Engine::MetaObject();
    // This overload takes no field addresses, since the implementation and the count live in the
    // component base.
    vek::internal::Tie_Construct(adapter, MetaObject(), implementation, engine->GetClassId(),
                                 engine->GetClassKind(), &slot, &NoCreation, second);
    return adapter;
  }

  using XALBaseUnknown::QueryInterface;
  // The using-declaration above keeps the base's other overloads visible, such as the query by
  // interface name, which this override would hide.
  HRESULT QueryInterface(const IID& iid, void** out) override {
    return vek::internal::Tie_Query(this, MetaObject(), iid, out);
  }
  ULONG AddRef() override { return vek::internal::Tie_AddRef(this, XALTypeOfClassTie); }
  ULONG Release() override {
    if (vek::internal::Tie_Release(this, XALTypeOfClassTie)) {
      delete this;
      return 0;
    }
    return GetRefCount();
  }
  // Runs before the base destructor, so the base's state is still intact when the helper uses it.
  ~GaugeTie() override { vek::internal::Tie_Destruct(this); }
  const XALMetaClass* GetMetaObject() const override { return MetaObject(); }
  int Level() override { return static_cast<Engine*>(GetImpl())->Level(); }
};
vek::internal::XALTieSlot GaugeTie::slot;

XALOMModule* RegisterThrottle();
XALOMModule* RegisterGauge();
// The functions are declared ahead because the table needs their addresses, while their bodies
// need g_tieModule. The first entry is null and registers nothing.
XALOMRegistrationFunction const g_tieTable[] = {nullptr, &RegisterThrottle, &RegisterGauge};
// Set by SetUp before the registration functions run, since they return it; deleted by TearDown.
XALOMModule* g_tieModule = nullptr;

XALOMModule* RegisterThrottle() {
  XALFillDictionary::Register(Engine::MetaObject(), ThrottleTie::MetaObject(),
                              &ThrottleTie::Create, nullptr, 1);
  return g_tieModule;
}
XALOMModule* RegisterGauge() {
  XALFillDictionary::Register(Engine::MetaObject(), XALIOmGauge::MetaObject(), &GaugeTie::Create,
                              nullptr, 1);
  return g_tieModule;
}

class TieTest : public testing::Test {
 protected:
  void SetUp() override {
    // Takes in the modules that are already linked, so that the second call below finds just the
    // new one and returns 1.
    xalhost::RegisterLinkedModules();
    g_tieModule = new XALOMModule(
        XALOMModuleInfo{"OmTestTies", std::begin(g_tieTable), std::end(g_tieTable)});
    ASSERT_EQ(xalhost::RegisterLinkedModules(), 1);
    _engine = Make<Engine>();
    ASSERT_TRUE(_engine);
  }
  void TearDown() override {
    // The engine is released first, while the module that registered its adapters still exists.
    _engine = nullptr;
    delete g_tieModule;
    g_tieModule = nullptr;
    EXPECT_EQ(ThrottleTie::slot.liveAdapters, 0);
    EXPECT_EQ(GaugeTie::slot.liveAdapters, 0);
  }

  template <class T>
  T* Ask(IUnknown* from, const IID& iid) {
    // Preset to a non-null value so that the check below proves a failed query writes null. On
    // success the pointer carries a reference the caller must release.
    void* out = reinterpret_cast<void*>(1);
    HRESULT result = from->QueryInterface(iid, &out);
    if (XALFailed(result)) {
      EXPECT_EQ(out, nullptr);
      return nullptr;
    }
    // A cast from void* adjusts no address, so T must be a type that starts where the returned
    // interface starts; ThrottleTie does, having a single chain of bases.
    return static_cast<T*>(out);
  }

  XALVar<Engine> _engine;
};

TEST_F(TieTest, UnknownBasedAdapterForwardsAndCountsItself) {
  auto* throttle = Ask<ThrottleTie>(_engine.get(), kIIDThrottle);
  ASSERT_NE(throttle, nullptr);
  EXPECT_NE(static_cast<void*>(throttle), static_cast<void*>(_engine.get()));
  EXPECT_EQ(throttle->Count(), 1u);  // a new adapter, handed over with its one reference
  EXPECT_EQ(_engine->GetRefCount(), 2u);  // the adapter holds the implementation
  EXPECT_EQ(throttle->Implementation(), _engine.get());
  EXPECT_EQ(ThrottleTie::slot.liveAdapters, 1);
  EXPECT_EQ(throttle->Speed(), 120);

  // Its own interface: the adapter itself, counted on the adapter.
  auto* same = Ask<ThrottleTie>(throttle, kIIDThrottle);
  EXPECT_EQ(same, throttle);
  EXPECT_EQ(throttle->Count(), 2u);
  EXPECT_EQ(_engine->GetRefCount(), 2u);
  same->Release();

  // The root: the implementation (the adapter is no XALBaseUnknown).
  auto* root = Ask<XALBaseUnknown>(throttle, CLSID_XALBaseUnknown);
  EXPECT_EQ(root, _engine.get());
  EXPECT_EQ(_engine->GetRefCount(), 3u);
  root->Release();

  // Anything else: asked of the implementation.
  auto* gauge = Ask<XALIOmGauge>(throttle, kIIDGauge);
  ASSERT_NE(gauge, nullptr);
  EXPECT_EQ(gauge->Level(), 7);
  gauge->Release();
  EXPECT_EQ(Ask<void>(throttle, kIIDNowhere), nullptr);

  // The last reference: the adapter deletes itself and gives back its hold on the engine, whose
  // count returns to 1.
  EXPECT_EQ(throttle->Release(), 0u);
  EXPECT_EQ(ThrottleTie::slot.liveAdapters, 0);
  EXPECT_EQ(_engine->GetRefCount(), 1u);
}

TEST_F(TieTest, ComponentBasedAdapterUsesItsOwnCountAndGivesItsImplementation) {
  long live = xalhost::LiveComponentCount();
  auto* gauge = Ask<GaugeTie>(_engine.get(), kIIDGauge);
  ASSERT_NE(gauge, nullptr);
  EXPECT_EQ(xalhost::LiveComponentCount(), live + 1);
  EXPECT_EQ(gauge->GetRefCount(), 1u);
  EXPECT_EQ(_engine->GetRefCount(), 2u);
  EXPECT_EQ(GaugeTie::slot.liveAdapters, 1);
  EXPECT_EQ(gauge->GetImpl(), _engine.get());
  // Adapter and engine have different addresses but must compare as one object, whichever side is
  // asked.
  EXPECT_NE(gauge->IsEqual(_engine.get()), 0);
  EXPECT_NE(_engine->IsEqual(gauge), 0);
  // The tie's class name is put together from "TIE", the interface name and the implementation's
  // class name.
  EXPECT_STREQ(gauge->IsA(), "TIEXALIOmGaugeOmTestEngine");
  EXPECT_NE(gauge->IsAKindOf("XALIOmGauge"), 0);
  EXPECT_EQ(gauge->Level(), 7);

  struct Case {
    const char* what;
    const IID* iid;
    bool givesAdapter;
  };
  // Unlike the throttle, this adapter is a XALBaseUnknown, so a query for the root gives the
  // adapter and not the engine.
  const Case adapterCases[] = {
      {"its interface", &kIIDGauge, true},
      {"the root", &CLSID_XALBaseUnknown, true},
  };
  for (const Case& c : adapterCases) {
    SCOPED_TRACE(c.what);
    auto* same = Ask<XALBaseUnknown>(gauge, *c.iid);
    EXPECT_EQ(same, static_cast<XALBaseUnknown*>(gauge));
    EXPECT_EQ(gauge->GetRefCount(), 2u);
    if (same) same->Release();
  }
  // Another interface of the implementation, through the implementation.
  auto* throttle = Ask<ThrottleTie>(gauge, kIIDThrottle);
  ASSERT_NE(throttle, nullptr);
  EXPECT_EQ(throttle->Implementation(), _engine.get());
  throttle->Release();
  // And by interface name, the tie's interface name included.
  void* out = nullptr;
  ASSERT_EQ(_engine->QueryInterface("IOmThrottle", &out), S_OK);
  // Goes back through IOmThrottle to the adapter type, then drops the reference the query by name
  // handed over.
  static_cast<ThrottleTie*>(static_cast<IOmThrottle*>(out))->Release();

  EXPECT_EQ(gauge->Release(), 0u);
  EXPECT_EQ(xalhost::LiveComponentCount(), live);
  EXPECT_EQ(GaugeTie::slot.liveAdapters, 0);
  EXPECT_EQ(_engine->GetRefCount(), 1u);
}

TEST_F(TieTest, AdaptersKeepTheImplementationAlive) {
  auto* gauge = Ask<GaugeTie>(_engine.get(), kIIDGauge);
  auto* throttle = Ask<ThrottleTie>(_engine.get(), kIIDThrottle);
  ASSERT_NE(gauge, nullptr);
  ASSERT_NE(throttle, nullptr);
  // Read once both adapters exist. Dropping the test's reference then takes the engine from three
  // references to two, so no component may go.
  long live = xalhost::LiveComponentCount();
  _engine = nullptr;  // the test's own reference
  EXPECT_EQ(xalhost::LiveComponentCount(), live);
  EXPECT_EQ(gauge->Level(), 7);
  EXPECT_EQ(throttle->Speed(), 120);
  gauge->Release();
  throttle->Release();
  EXPECT_EQ(xalhost::LiveComponentCount(), live - 2);  // the gauge and the engine
}

TEST_F(TieTest, FailedAdapterAllocationGivesNothing) {
  long live = xalhost::LiveComponentCount();
  lumotest::FailComponentAllocationAt(1);
  void* out = reinterpret_cast<void*>(1);
  EXPECT_TRUE(XALFailed(_engine->QueryInterface(kIIDGauge, &out)));
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(xalhost::LiveComponentCount(), live);
  EXPECT_EQ(_engine->GetRefCount(), 1u);
}

TEST(TieCountTest, ReleaseSaysWhenTheAdapterMustGo) {
  const XALMetaClass* meta = ThrottleTie::MetaObject();
  ULONG count = 1;
  // The adapter pointer may be null here because the result follows from the count: 1 rises to 2,
  // falls to 1 with a zero result, then falls to 0 with a nonzero one.
  EXPECT_EQ(vek::internal::Tie_AddRef(nullptr, meta, &count), 2u);
  EXPECT_EQ(vek::internal::Tie_Release(nullptr, meta, &count), 0);
  EXPECT_EQ(count, 1u);
  EXPECT_NE(vek::internal::Tie_Release(nullptr, meta, &count), 0);
  // A count already at zero is not wrapped around.
  ULONG zero = 0;
  EXPECT_EQ(vek::internal::Tie_Release(nullptr, meta, &zero), 0);
  EXPECT_EQ(zero, 0u);
}

}  // namespace
