// Identifiers, meta-objects, constructors and destructors of the bubble
// library's five interfaces.
#include "host/LUMOrvexBubble.h"
#include "reference/bubble/BubbleMeta.h"

namespace lumref::internal {

namespace {

/// Tests the slot, then takes the guard and tests it again, so that two
/// threads asking at once make one meta-object.
template <class Make>
const XALMetaClass* OnFirstUse(std::atomic<const XALMetaClass*>& slot, Make make) {
  // Acquire pairs with the release store below: a thread that finds the pointer here also sees the
  // finished meta-object, and skips the guard.
  if (const XALMetaClass* meta = slot.load(std::memory_order_acquire)) return meta;
  vek::internal::om_guard guard;
  // Relaxed is enough here, because the slot is only written while the guard is held.
  const XALMetaClass* meta = slot.load(std::memory_order_relaxed);
  if (!meta) {
    // If make throws or gives null, the slot stays null and the next call tries again.
    meta = make();
    slot.store(meta, std::memory_order_release);
  }
  return meta;
}

}  // namespace

// The address of `iid` is handed to a meta-object that is never freed, so `iid` needs static
// storage, as the constants below have.
const XALMetaClass* InterfaceMeta(std::atomic<const XALMetaClass*>& slot, const char* name,
                                  std::size_t size, const IID& iid) {
  return OnFirstUse(slot, [&] {
    // The interface's identifier doubles as its class identifier.
    return new XALMetaClass(name, XALTypeOfClassInterface, XALBaseUnknown::MetaObject(),
                            "XALNull", "LUMOrvexBubble", size, iid, &iid, nullptr);
  });
}

// The caller works out `base` before this function takes the guard, so the base's own first use is
// complete by then.
const XALMetaClass* ClassMeta(std::atomic<const XALMetaClass*>& slot, const char* name,
                              const XALMetaClass* base, std::size_t size) {
  return OnFirstUse(slot, [&] {
    return vek::internal::fct_RetrieveMetaObject(name, XALTypeOfClassImplementation, base,
                                                 "XALNull", "LUMOrvexBubble", size);
  });
}

}  // namespace lumref::internal

namespace {

// The five identifiers differ only in the last digit of the first field and in the last byte, C0
// with 41 up to C4 with 45. Being constexpr, they are ready before any dynamic initialization asks
// for one.
constexpr IID kQueryDecoId = {
    0x3E7A51C0, 0x2B94, 0x4C1D, {0x8F, 0x06, 0x5A, 0x11, 0xD2, 0x7C, 0x90, 0x41}};
constexpr IID kGroupId = {
    0x3E7A51C1, 0x2B94, 0x4C1D, {0x8F, 0x06, 0x5A, 0x11, 0xD2, 0x7C, 0x90, 0x42}};
constexpr IID kResultFetcherId = {
    0x3E7A51C2, 0x2B94, 0x4C1D, {0x8F, 0x06, 0x5A, 0x11, 0xD2, 0x7C, 0x90, 0x43}};
constexpr IID kResultAttributesId = {
    0x3E7A51C3, 0x2B94, 0x4C1D, {0x8F, 0x06, 0x5A, 0x11, 0xD2, 0x7C, 0x90, 0x44}};
constexpr IID kLegendExtensionId = {
    0x3E7A51C4, 0x2B94, 0x4C1D, {0x8F, 0x06, 0x5A, 0x11, 0xD2, 0x7C, 0x90, 0x45}};

}  // namespace

// Each expansion gets its own static slot, so no two interfaces share a meta-object. The first
// argument also becomes the registered name: XALILUMBubbleGroup gives "XALILUMBubbleGroup", so it
// must be the plain class name.
#define LUM_BUBBLE_INTERFACE(Interface, iid)                                                  \
  Interface::Interface() = default;                                                           \
  Interface::~Interface() = default;                                                          \
  const IID& Interface::InterfaceId() { return iid; }                                         \
  const XALMetaClass* Interface::MetaObject() {                                               \
    static std::atomic<const XALMetaClass*> meta{nullptr};                                    \
    return lumref::internal::InterfaceMeta(meta, #Interface, sizeof(Interface), iid);         \
  }

// A further interface declared the same way needs its own identifier and a line here, or its
// constructor, destructor and MetaObject stay undefined at link time.
LUM_BUBBLE_INTERFACE(XALILUMBubbleQueryDeco, kQueryDecoId)
LUM_BUBBLE_INTERFACE(XALILUMBubbleGroup, kGroupId)
LUM_BUBBLE_INTERFACE(XALILUMBubbleResultFetcher, kResultFetcherId)
LUM_BUBBLE_INTERFACE(XALILUMBubbleResultAttributes, kResultAttributesId)
LUM_BUBBLE_INTERFACE(XALILUMBubbleLegendExtension, kLegendExtensionId)

#undef LUM_BUBBLE_INTERFACE
