// The root component, its allocation counters and test hook, meta-objects
// and their index by name, and the object-model guard.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/XALObjectModel.h"
#include "reference/host/ModuleRegistry.h"
#include "reference/host/XALHostControl.h"

const CLSID CLSID_XALBaseUnknown = {
    0x5C1A90E2, 0x7B3D, 0x4E06, {0x9A, 0x41, 0xC8, 0x22, 0x6F, 0x0B, 0xD3, 0x17}};

namespace {

// ---------------------------------------------------------------------------
// The count of live components.

std::atomic<long> g_liveComponents{0};

/// Allocates with malloc: the bookkeeping of the live components stays out
/// of the global allocator, whose blocks a program (the allocation-failure
/// sweep) may count and fail.
template <class T>
struct MallocAllocator {
  using value_type = T;
  MallocAllocator() = default;
  template <class U>
  MallocAllocator(const MallocAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (void* memory = std::malloc(n * sizeof(T))) return static_cast<T*>(memory);
    throw std::bad_alloc();
  }
  void deallocate(T* memory, std::size_t) noexcept { std::free(memory); }
  template <class U>
  bool operator==(const MallocAllocator<U>&) const noexcept {
    return true;
  }
};

/// The addresses of the live components, so that the loader can tell which
/// of them a plug-in's code made. Never destroyed: components may die in
/// static destructors.
struct LiveSet {
  std::mutex mutex;
  std::unordered_set<const void*, std::hash<const void*>, std::equal_to<>,
                     MallocAllocator<const void*>>
      addresses;
};
LiveSet& LiveComponents() {
  static LiveSet* live = new (MallocAllocator<LiveSet>().allocate(1)) LiveSet;
  return *live;
}

// ---------------------------------------------------------------------------
// The object-model guard and the index of meta-objects by name.

std::recursive_mutex& ObjectModelMutex() {
  // Never destroyed: libraries may take the guard from their own static
  // destructors, after this file's statics would be gone.
  static std::recursive_mutex* mutex = new std::recursive_mutex;
  return *mutex;
}

struct MetaIndex {
  /// Every live meta-object by name (the first one made under a name).
  std::unordered_map<std::string, XALMetaClass*> byName;
  /// Interface identifiers by interface name, for QueryInterface by name.
  std::unordered_map<std::string, IID> interfaceByName;
  /// The meta-objects the host made; they live until the process ends and
  /// stay reachable from here.
  std::vector<std::unique_ptr<XALMetaClass>> owned;
};

/// Used under the object-model guard only.
MetaIndex& Index() {
  static MetaIndex* index = new MetaIndex;
  return *index;
}

std::uint64_t Fnv1a(std::string_view text, std::uint64_t basis) {
  std::uint64_t hash = basis;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

/// A stable class identifier made from the class name: the same name gives
/// the same identifier in every process.
CLSID ClassIdFromName(std::string_view name) {
  std::uint64_t high = Mix(Fnv1a(name, 0xcbf29ce484222325ULL));
  std::uint64_t low = Mix(Fnv1a(name, 0x84222325cbf29ce4ULL) ^ high);
  CLSID id{};
  id.data1 = static_cast<std::uint32_t>(high >> 32);
  id.data2 = static_cast<std::uint16_t>(high >> 16);
  id.data3 = static_cast<std::uint16_t>(high);
  for (int i = 0; i < 8; ++i) id.data4[i] = static_cast<std::uint8_t>(low >> (56 - 8 * i));
  return id;
}

const char* OrEmpty(const char* text) { return text ? text : ""; }

/// The meta-object named `name`, made with the given fields when there is
/// none yet. Takes the object-model guard.
XALMetaClass* FindOrMake(const char* name, ENUMTypeOfClass kind, const XALMetaClass* base,
                         const char* lateTypeName, const char* frameworkName,
                         std::size_t instanceSize, const IID* interfaceId,
                         const XALMetaClass* implementation) {
  vek::internal::om_guard guard;
  MetaIndex& index = Index();
  auto found = index.byName.find(name);
  if (found != index.byName.end()) return found->second;
  auto meta = std::make_unique<XALMetaClass>(name, kind, base, lateTypeName, frameworkName,
                                             instanceSize, ClassIdFromName(name), interfaceId,
                                             implementation);
  XALMetaClass* made = meta.get();
  index.owned.push_back(std::move(meta));
  return made;
}

}  // namespace

// ---------------------------------------------------------------------------
// Host controls.

namespace xalhost {

long LiveComponentCount() { return g_liveComponents.load(); }

}  // namespace xalhost

// ---------------------------------------------------------------------------
// Meta-objects.

struct XALMetaClass::Data {
  std::string name;
  ENUMTypeOfClass kind;
  const XALMetaClass* base;
  std::string lateTypeName;
  std::string frameworkName;
  std::size_t instanceSize;
  CLSID classId;
  bool hasInterfaceId;
  IID interfaceId;
  const XALMetaClass* implementation;
};

XALMetaClass::XALMetaClass(const char* name, ENUMTypeOfClass kind, const XALMetaClass* base,
                           const char* lateTypeName, const char* frameworkName,
                           std::size_t instanceSize, const CLSID& classId,
                           const IID* interfaceId, const XALMetaClass* implementation)
    // The texts and the identifier are copied: the library that made the
    // meta-object may be unloaded while the host keeps it.
    : _data(new Data{OrEmpty(name), kind, base, OrEmpty(lateTypeName), OrEmpty(frameworkName),
                     instanceSize, classId, interfaceId != nullptr,
                     interfaceId ? *interfaceId : IID{}, implementation}) {
  vek::internal::om_guard guard;
  MetaIndex& index = Index();
  index.byName.emplace(_data->name, this);
  if (kind == XALTypeOfClassInterface && interfaceId && !_data->name.empty())
    index.interfaceByName.emplace(_data->name, *interfaceId);
}

XALMetaClass::~XALMetaClass() {
  {
    vek::internal::om_guard guard;
    MetaIndex& index = Index();
    auto found = index.byName.find(_data->name);
    if (found != index.byName.end() && found->second == this) index.byName.erase(found);
  }
  delete _data;
}

const char* XALMetaClass::GetName() const { return _data->name.c_str(); }
ENUMTypeOfClass XALMetaClass::GetClassKind() const { return _data->kind; }
const XALMetaClass* XALMetaClass::GetBase() const { return _data->base; }
const char* XALMetaClass::GetLateTypeName() const { return _data->lateTypeName.c_str(); }
const char* XALMetaClass::GetFrameworkName() const { return _data->frameworkName.c_str(); }
std::size_t XALMetaClass::GetInstanceSize() const { return _data->instanceSize; }
const CLSID& XALMetaClass::GetClassId() const { return _data->classId; }
const IID* XALMetaClass::GetInterfaceId() const {
  return _data->hasInterfaceId ? &_data->interfaceId : nullptr;
}
const XALMetaClass* XALMetaClass::GetImplementation() const { return _data->implementation; }

int XALMetaClass::IsAKindOf(const char* className) const {
  if (!className) return 0;
  for (const XALMetaClass* meta = this; meta; meta = meta->GetBase())
    if (meta->_data->name == className) return 1;
  return 0;
}

namespace vek::internal {

XALMetaClass* fct_RetrieveMetaObject(const char* className, ENUMTypeOfClass kind,
                                     const XALMetaClass* base, const char* lateTypeName,
                                     const char* frameworkName, std::size_t instanceSize) {
  if (!className || !*className) return nullptr;
  return FindOrMake(className, kind, base, lateTypeName, frameworkName, instanceSize, nullptr,
                    nullptr);
}

XALMetaClass* Tie_InitMetaObject(const IID& iid, const char* interfaceName,
                                 const XALMetaClass* interfaceMeta,
                                 const XALMetaClass* implementationMeta, ENUMTypeOfClass kind) {
  // The adapter class is named after its interface and its implementation,
  // so that asking again (or after the library was loaded again) gives the
  // same meta-object.
  std::string interface = OrEmpty(interfaceName);
  std::string name = "TIE" + interface + (implementationMeta ? implementationMeta->GetName() : "");
  om_guard guard;
  XALMetaClass* meta = FindOrMake(name.c_str(), kind, interfaceMeta, interface.c_str(),
                                  implementationMeta ? implementationMeta->GetFrameworkName() : "",
                                  0, &iid, implementationMeta);
  if (!interface.empty()) Index().interfaceByName.emplace(interface, iid);
  return meta;
}

om_guard::om_guard() { ObjectModelMutex().lock(); }
om_guard::~om_guard() { ObjectModelMutex().unlock(); }

}  // namespace vek::internal

namespace xalhost::internal {

const XALMetaClass* RetrieveMetaObject(const char* name, ENUMTypeOfClass kind,
                                       const XALMetaClass* base, std::size_t instanceSize,
                                       const IID* interfaceId) {
  return FindOrMake(name, kind, base, "XALNull", "XALHost", instanceSize, interfaceId, nullptr);
}

bool InterfaceIdOfName(const char* interfaceName, IID* iid) {
  if (!interfaceName) return false;
  vek::internal::om_guard guard;
  MetaIndex& index = Index();
  auto found = index.interfaceByName.find(interfaceName);
  if (found == index.interfaceByName.end()) return false;
  *iid = found->second;
  return true;
}

std::vector<const void*> LiveComponentAddresses() {
  LiveSet& live = LiveComponents();
  std::lock_guard<std::mutex> lock(live.mutex);
  return {live.addresses.begin(), live.addresses.end()};
}

}  // namespace xalhost::internal

// ---------------------------------------------------------------------------
// The root component.

void* XALBaseUnknown::operator new(std::size_t size) noexcept {
  // Through the global allocator, so that a program that replaces it sees
  // components too.
  void* memory = ::operator new(size != 0 ? size : 1, std::nothrow);
  if (!memory) return nullptr;
  LiveSet& live = LiveComponents();
  try {
    std::lock_guard<std::mutex> lock(live.mutex);
    live.addresses.insert(memory);
  } catch (...) {
    ::operator delete(memory);
    return nullptr;
  }
  g_liveComponents.fetch_add(1);
  return memory;
}

void XALBaseUnknown::operator delete(void* memory) noexcept {
  if (!memory) return;
  {
    LiveSet& live = LiveComponents();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.addresses.erase(memory);
  }
  ::operator delete(memory);
  g_liveComponents.fetch_sub(1);
}

XALBaseUnknown::XALBaseUnknown() noexcept : _refCount(1), _tieImpl(nullptr) {}

XALBaseUnknown::~XALBaseUnknown() {
  // An adapter that did not run its tie destruction still gives back its
  // reference on the implementation.
  if (_tieImpl) vek::internal::Tie_Destruct(this);
}

HRESULT XALBaseUnknown::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_FAIL;
  *out = nullptr;
  if (iid == CLSID_XALBaseUnknown) {
    AddRef();
    *out = this;
    return S_OK;
  }
  const XALMetaClass* meta = GetMetaObject();
  for (const XALMetaClass* m = meta; m; m = m->GetBase()) {
    const IID* implemented = m->GetInterfaceId();
    if (implemented && *implemented == iid) {
      AddRef();
      *out = this;
      return S_OK;
    }
  }
  return xalhost::internal::QueryDictionary(this, meta, iid, out);
}

ULONG XALBaseUnknown::AddRef() { return ++_refCount; }

ULONG XALBaseUnknown::Release() {
  ULONG left = --_refCount;
  if (left == 0) {
    // A destructor that takes and gives back a reference on its own object
    // (a handle made from `this`) must not destroy it a second time.
    _refCount = 1;
    delete this;
  }
  return left;
}

HRESULT XALBaseUnknown::GetTypeInfoCount(unsigned int* count) {
  if (count) *count = 0;
  return S_OK;
}

HRESULT XALBaseUnknown::GetTypeInfo(unsigned int, unsigned long, void** info) {
  if (info) *info = nullptr;
  return E_FAIL;
}

HRESULT XALBaseUnknown::GetIDsOfNames(const IID&, char**, unsigned int, unsigned long, long*) {
  return E_FAIL;
}

HRESULT XALBaseUnknown::Invoke(long, const IID&, unsigned long, unsigned short, void*, void*,
                               void*, unsigned int*) {
  return E_FAIL;
}

HRESULT XALBaseUnknown::QueryInterface(const char* interfaceName, void** out) {
  if (!out) return E_FAIL;
  *out = nullptr;
  IID iid;
  try {
    if (!xalhost::internal::InterfaceIdOfName(interfaceName, &iid)) return E_NOINTERFACE;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;  // QueryInterface throws nothing
  }
  return QueryInterface(iid, out);
}

const XALMetaClass* XALBaseUnknown::GetMetaObject() const { return MetaObject(); }

const char* XALBaseUnknown::IsA() const {
  const XALMetaClass* meta = GetMetaObject();
  return meta ? meta->GetName() : "";
}

int XALBaseUnknown::IsAKindOf(const char* className) const {
  const XALMetaClass* meta = GetMetaObject();
  return meta ? meta->IsAKindOf(className) : 0;
}

XALBaseUnknown* XALBaseUnknown::GetImpl(int) const {
  return _tieImpl ? _tieImpl : const_cast<XALBaseUnknown*>(this);
}

int XALBaseUnknown::IsNull() const { return 0; }

int XALBaseUnknown::IsEqual(const XALBaseUnknown* other) const {
  return other && GetImpl() == other->GetImpl() ? 1 : 0;
}

HRESULT XALBaseUnknown::ChangeComponentState(int, void*) { return S_OK; }

const XALMetaClass* XALBaseUnknown::MetaObject() {
  static std::atomic<const XALMetaClass*> meta{nullptr};
  const XALMetaClass* made = meta.load(std::memory_order_acquire);
  if (!made) {
    made = xalhost::internal::RetrieveMetaObject("XALBaseUnknown", XALTypeOfClassInterface,
                                                 nullptr, sizeof(XALBaseUnknown),
                                                 &CLSID_XALBaseUnknown);
    meta.store(made, std::memory_order_release);
  }
  return made;
}
