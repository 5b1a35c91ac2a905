// The host's compass framework: viewer, representation path, compass mode,
// notifications and subscriptions, the current set of objects, the selection
// limit, the compass model and view with their delayed destruction, the frame
// layout, and the compass interfaces that libraries implement.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/XALPLMCompass.h"
#include "reference/host/ModuleRegistry.h"
#include "reference/host/XALHostControl.h"

namespace {

// ---------------------------------------------------------------------------
// Host meta-objects, made on first use under the object-model guard.

const XALMetaClass* HostMeta(std::atomic<const XALMetaClass*>& cache, const char* name,
                             ENUMTypeOfClass kind, const XALMetaClass* base,
                             std::size_t instanceSize, const IID* interfaceId) {
  // The acquire load pairs with the release store below: a thread that sees the pointer also sees
  // the finished meta-object behind it. Threads that find the cache empty at the same moment each
  // call RetrieveMetaObject and store what it returns.
  const XALMetaClass* made = cache.load(std::memory_order_acquire);
  if (!made) {
    made = xalhost::internal::RetrieveMetaObject(name, kind, base, instanceSize, interfaceId);
    cache.store(made, std::memory_order_release);
  }
  return made;
}

// The four interface ids differ only in their first field, so that field is what keeps the
// interfaces apart.
constexpr IID kIIDCompassFilter = {
    0x3F0C6A51, 0x92D4, 0x4B7E, {0x8C, 0x15, 0x6A, 0xE2, 0x40, 0x9B, 0x71, 0xD0}};
constexpr IID kIIDCompassFilter2 = {
    0x3F0C6A52, 0x92D4, 0x4B7E, {0x8C, 0x15, 0x6A, 0xE2, 0x40, 0x9B, 0x71, 0xD0}};
constexpr IID kIIDCompassFetcher = {
    0x3F0C6A53, 0x92D4, 0x4B7E, {0x8C, 0x15, 0x6A, 0xE2, 0x40, 0x9B, 0x71, 0xD0}};
constexpr IID kIIDCompassAttribute = {
    0x3F0C6A54, 0x92D4, 0x4B7E, {0x8C, 0x15, 0x6A, 0xE2, 0x40, 0x9B, 0x71, 0xD0}};

// ---------------------------------------------------------------------------
// Subscriptions: host-wide, keyed by publisher.

struct Subscription {
  // Taken from lastId, so it starts at 1 and is not used twice; 0 is what AddCallback returns on
  // failure.
  int id;
  // A plain address, compared and never dereferenced here. It holds no reference, so a
  // subscription does not keep its publisher alive.
  XALBaseUnknown* publisher;
  // Also without a reference: the subscriber's destructor removes its entries.
  XALEventSubscriber* subscriber;
  // A copy, so the text given to AddCallback may go away afterwards.
  std::string notificationClassName;
  XALEventSubscriber::CallbackMethod method;
  void* clientDatum;
};

// The mutex guards both the list and lastId. It is not recursive, so no callback may run while it
// is held.
struct SubscriptionTable {
  std::mutex mutex;
  std::vector<Subscription> subscriptions;
  int lastId = 0;
};

SubscriptionTable& Subscriptions() {
  // Never deleted, so subscribers and sets destroyed during static teardown still find a table to
  // remove themselves from.
  static SubscriptionTable* table = new SubscriptionTable;
  return *table;
}

/// Calls every subscriber of `publisher` for the notification's class. A
/// subscription removed by an earlier callback (or whose subscriber was
/// destroyed meanwhile) is not called.
void Publish(XALBaseUnknown* publisher, XALNotification& notification) {
  SubscriptionTable& table = Subscriptions();
  std::vector<int> ids;
  {
    // The first pass only collects ids, in the order of subscription. A subscription added by a
    // callback is therefore not called for the notification under way, and changes to the vector
    // cannot upset the loop below.
    std::lock_guard lock(table.mutex);
    for (const Subscription& s : table.subscriptions)
      if (s.publisher == publisher && s.notificationClassName == notification.GetClassName())
        ids.push_back(s.id);
  }
  for (int id : ids) {
    XALEventSubscriber* subscriber = nullptr;
    XALEventSubscriber::CallbackMethod method = nullptr;
    void* datum = nullptr;
    {
      // Each id is looked up afresh. If ids 1, 2 and 3 were collected and the callback of 1
      // removes 2, the search for 2 fails and 3 is called next. The fields are copied out and the
      // lock is released before the call, because a callback that adds or removes a subscription
      // takes the same mutex and would otherwise deadlock.
      std::lock_guard lock(table.mutex);
      auto found = std::find_if(table.subscriptions.begin(), table.subscriptions.end(),
                                [id](const Subscription& s) { return s.id == id; });
      if (found == table.subscriptions.end()) continue;
      subscriber = found->subscriber;
      method = found->method;
      datum = found->clientDatum;
    }
    (subscriber->*method)(&notification, datum);
  }
}

void DropSubscriptionsOfPublisher(const XALBaseUnknown* publisher) {
  SubscriptionTable& table = Subscriptions();
  std::lock_guard lock(table.mutex);
  std::erase_if(table.subscriptions,
                [publisher](const Subscription& s) { return s.publisher == publisher; });
}

// ---------------------------------------------------------------------------
// The selection limit.

int LimitFromEnvironment() {
  const char* text = std::getenv("XAL_MAX_SELECTION_MOVE");
  if (!text || !*text) return 1000;
  // strtol sets errno on overflow but does not clear it, so an error left by an earlier call would
  // look like a bad number.
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  // Only a whole number from 0 to INT_MAX is accepted: "250" gives 250 and "0" gives 0, while
  // "250x" stops at the x and "-5" is negative, so both give 1000.
  if (errno != 0 || *end != '\0' || value < 0 || value > INT_MAX) return 1000;
  return static_cast<int>(value);
}

/// -1 until the limit is first read or set.
std::atomic<int> g_selectionLimit{-1};

// ---------------------------------------------------------------------------
// Views waiting for their delayed destruction, each with the reference that
// was handed over.

struct DelayedDestructions {
  std::mutex mutex;
  // Each entry stands for one reference that RunDelayedDestructions will release. A view is listed
  // at most once.
  std::vector<XALPLMCompass*> views;
};

DelayedDestructions& Delayed() {
  static DelayedDestructions* delayed = new DelayedDestructions;
  return *delayed;
}

// Holds no ownership: the layout's destructor clears it when it still points at that layout.
std::atomic<XALFrmLayout*> g_currentLayout{nullptr};

// ---------------------------------------------------------------------------
// The compass views that live, each with its life number, for the weak
// references that watch them.

struct LiveViews {
  std::mutex mutex;
  std::unordered_map<const XALPLMCompass*, unsigned long long> lives;
  unsigned long long lastLife = 0;
};

LiveViews& Views() {
  static LiveViews* views = new LiveViews;
  return *views;
}

/// Records a new view. A view that cannot be recorded (memory running out)
/// is one that no weak reference sees alive.
void RecordView(const XALPLMCompass* view) noexcept {
  LiveViews& views = Views();
  std::lock_guard lock(views.mutex);
  try {
    views.lives[view] = ++views.lastLife;
  } catch (...) {
    views.lives.erase(view);
  }
}

void ForgetView(const XALPLMCompass* view) noexcept {
  LiveViews& views = Views();
  std::lock_guard lock(views.mutex);
  views.lives.erase(view);
}

/// The life number of `view` while it lives, else 0.
[[maybe_unused]] unsigned long long LifeOf(const XALPLMCompass* view) noexcept {
  if (!view) return 0;
  LiveViews& views = Views();
  std::lock_guard lock(views.mutex);
  const auto found = views.lives.find(view);
  return found == views.lives.end() ? 0 : found->second;
}

}  // namespace

// ---------------------------------------------------------------------------
// Viewer, path, mode.

XALVizViewer::XALVizViewer(const XALString& name) : _name(name) {}
XALVizViewer::~XALVizViewer() = default;
const XALString& XALVizViewer::GetName() const { return _name; }

XALRepPath::XALRepPath() = default;
XALRepPath::XALRepPath(const XALString& path) : _path(path) {}
const XALString& XALRepPath::GetPath() const { return _path; }

XALPLMCompassMode::XALPLMCompassMode(int mode, byte flag) : _mode(mode), _flag(flag) {}
XALPLMCompassMode::XALPLMCompassMode(const XALPLMCompassMode&) = default;
XALPLMCompassMode& XALPLMCompassMode::operator=(const XALPLMCompassMode&) = default;
XALPLMCompassMode::~XALPLMCompassMode() = default;
int XALPLMCompassMode::GetMode() const { return _mode; }
byte XALPLMCompassMode::GetFlag() const { return _flag; }

// ---------------------------------------------------------------------------
// Notifications and subscribers.

XALNotification::XALNotification(const char* className) : _className(className ? className : "") {}
XALNotification::~XALNotification() = default;
const char* XALNotification::GetClassName() const { return _className; }

XALCSOChangeNotification::XALCSOChangeNotification() : XALNotification(ClassName()) {}
// Subscriptions are matched by the text of this name, so a subscriber to changes of a set must
// pass the same text to AddCallback.
const char* XALCSOChangeNotification::ClassName() { return "XALCSOChangeNotification"; }

XALEventSubscriber::XALEventSubscriber() = default;

XALEventSubscriber::~XALEventSubscriber() {
  // A subscriber that goes away is never called again.
  SubscriptionTable& table = Subscriptions();
  std::lock_guard lock(table.mutex);
  std::erase_if(table.subscriptions,
                [this](const Subscription& s) { return s.subscriber == this; });
}

int XALEventSubscriber::AddCallback(XALBaseUnknown* publisher, const char* notificationClassName,
                                    CallbackMethod method, void* clientDatum) {
  // 0 is free to mean failure because the first id given out is 1.
  if (!publisher || !notificationClassName || !method) return 0;
  SubscriptionTable& table = Subscriptions();
  std::lock_guard lock(table.mutex);
  // Refused rather than wrapped round: Publish and RemoveCallback rely on an id naming one
  // subscription only.
  if (table.lastId == INT_MAX) return 0;
  int id = ++table.lastId;
  // Duplicates are not merged. The same method subscribed twice gets two ids and is called twice
  // for each notification.
  table.subscriptions.push_back(
      Subscription{id, publisher, this, notificationClassName, method, clientDatum});
  return id;
}

void XALEventSubscriber::RemoveCallback(XALBaseUnknown* publisher, int id) {
  SubscriptionTable& table = Subscriptions();
  std::lock_guard lock(table.mutex);
  // The id alone is not enough: publisher and subscriber must match as well, so one subscriber
  // cannot remove the subscription of another. An unknown id changes nothing.
  std::erase_if(table.subscriptions, [&](const Subscription& s) {
    return s.id == id && s.publisher == publisher && s.subscriber == this;
  });
}

const XALMetaClass* XALEventSubscriber::MetaObject() {
  static std::atomic<const XALMetaClass*> meta{nullptr};
  return HostMeta(meta, "XALEventSubscriber", XALTypeOfClassImplementation,
                  XALBaseUnknown::MetaObject(), sizeof(XALEventSubscriber), nullptr);
}
const XALMetaClass* XALEventSubscriber::GetMetaObject() const { return MetaObject(); }

// ---------------------------------------------------------------------------
// The current set of objects.

XALCSO::XALCSO() = default;

XALCSO::~XALCSO() {
  // Subscriptions to a set that is gone must not fire for a later object at
  // the same address.
  DropSubscriptionsOfPublisher(this);
}

int XALCSO::GetSize() const { return _elements.Size(); }

XALBaseUnknown* XALCSO::GetElement(int i) const {
  // Positions count from 1: with three elements, 1 to 3 are valid, and 0 or 4 gives null. The
  // element is returned without an added reference.
  if (i < 1 || i > _elements.Size()) return nullptr;
  return _elements[i].get();
}

void XALCSO::AddElement(XALBaseUnknown* element) {
  // Appended before publishing, so that callbacks already see the new element. Nulls and
  // duplicates are not filtered out.
  _elements.Append(XALBaseUnknown_var(element));
  XALBaseUnknown_var keepAlive(this);  // a subscriber may release the set
  XALCSOChangeNotification notification;
  Publish(this, notification);
}

void XALCSO::Empty() {
  // As in AddElement, the change comes first and callbacks find the set empty. The notification
  // goes out even when there was nothing to remove.
  _elements.RemoveAll();
  XALBaseUnknown_var keepAlive(this);
  XALCSOChangeNotification notification;
  Publish(this, notification);
}

const XALMetaClass* XALCSO::MetaObject() {
  static std::atomic<const XALMetaClass*> meta{nullptr};
  return HostMeta(meta, "XALCSO", XALTypeOfClassImplementation, XALBaseUnknown::MetaObject(),
                  sizeof(XALCSO), nullptr);
}
const XALMetaClass* XALCSO::GetMetaObject() const { return MetaObject(); }

int XALGetMaxSelectionMove() {
  // A value of 0 or more is already settled; only the initial -1 leads to the environment, so a
  // later change of the variable has no effect.
  int limit = g_selectionLimit.load();
  if (limit >= 0) return limit;
  int fromEnvironment = LimitFromEnvironment();
  // Stores only if the limit is still -1. If SetMaxSelectionMove(50) ran on another thread
  // meanwhile, the exchange fails, 50 stays, and the load below returns it instead of the
  // environment's value.
  g_selectionLimit.compare_exchange_strong(limit, fromEnvironment);
  return g_selectionLimit.load();
}

// ---------------------------------------------------------------------------
// The compass model.

XALPLMCompassModel::XALPLMCompassModel(const XALBaseUnknown_var& filter) : _filter(filter) {}
XALPLMCompassModel::~XALPLMCompassModel() = default;

HRESULT XALPLMCompassModel::GetSelectedObjects(XALRawCollPV&) {
  return E_FAIL;  // the host model has no selection of its own
}

const XALBaseUnknown_var& XALPLMCompassModel::GetFilter() const { return _filter; }
int XALPLMCompassModel::GetSelectionChangeCount() const { return _selectionChanges; }

void XALPLMCompassModel::OnSelectionChanged() {
  XALRawCollPV objects;
  // The result is not looked at: the change is counted and the list released either way. With the
  // implementation above, the list stays empty and the loop has nothing to do.
  GetSelectedObjects(objects);
  ++_selectionChanges;
  // Whatever was appended carries a reference, failure or not.
  for (int i = 1; i <= objects.Size(); ++i)
    if (auto* object = static_cast<XALBaseUnknown*>(objects[i])) object->Release();
}

const XALMetaClass* XALPLMCompassModel::MetaObject() {
  static std::atomic<const XALMetaClass*> meta{nullptr};
  // The base is XALEventSubscriber, not XALBaseUnknown as for the set and the view, so the model's
  // meta-object also leads to the subscriber class.
  return HostMeta(meta, "XALPLMCompassModel", XALTypeOfClassImplementation,
                  XALEventSubscriber::MetaObject(), sizeof(XALPLMCompassModel), nullptr);
}
const XALMetaClass* XALPLMCompassModel::GetMetaObject() const { return MetaObject(); }

// ---------------------------------------------------------------------------
// The compass view.

XALPLMCompass::XALPLMCompass(XALVizViewer* viewer, const XALString& name, int)
    : _viewer(viewer), _name(name) {
  RecordView(this);
}

XALPLMCompass::~XALPLMCompass() {
  // From here on every weak reference to the view sees it gone.
  ForgetView(this);
  if (_destructionRequested) {
    // Destroyed before its turn: the queue must not release it again.
    DelayedDestructions& delayed = Delayed();
    std::lock_guard lock(delayed.mutex);
    std::erase(delayed.views, this);
  }
}

XALPLMCompass* XALPLMCompass::GetCompass(XALFrmWindow* window) {
  // Null comes back both for a null window and for a window without a compass.
  return window ? window->GetCompass() : nullptr;
}

void XALPLMCompass::SetModelAnchored(XALPLMCompassModel* model) {
  _model = XALVar<XALPLMCompassModel>(model);
}

// Only the mode number is kept, not the flag that came with it.
void XALPLMCompass::SetMode(const XALPLMCompassMode& mode) { _mode = mode.GetMode(); }

HRESULT XALPLMCompass::SetAnchor(const XALRepPath& path, const XALMathPointf&) {
  // An empty path is refused and the earlier anchor stays in place. The point plays no part in the
  // outcome.
  if (path.GetPath().GetLengthInChar() == 0) return E_FAIL;
  _anchor = path;
  return S_OK;
}

void XALPLMCompass::SetPosition(Position position) { _position = position; }
void XALPLMCompass::SetVisibility(int visible) { _visibility = visible; }

HRESULT XALPLMCompass::Invalidate() {
  // Draws nothing; the count is what GetInvalidateCount reports.
  ++_invalidations;
  return S_OK;
}

void XALPLMCompass::RequestDelayedDestruction() {
  // Set before the view enters the queue, since the destructor relies on it to know that an entry
  // may need removing. No reference is added here: the caller gives up one of its own, which
  // RunDelayedDestructions later releases.
  _destructionRequested = true;
  DelayedDestructions& delayed = Delayed();
  std::lock_guard lock(delayed.mutex);
  // A view waiting already was handed over once: asking again hands over
  // nothing more.
  if (std::find(delayed.views.begin(), delayed.views.end(), this) == delayed.views.end())
    delayed.views.push_back(this);
}

XALPLMCompassModel* XALPLMCompass::GetModel() const { return _model.get(); }
int XALPLMCompass::GetCurrentMode() const { return _mode; }
XALPLMCompass::Position XALPLMCompass::GetPosition() const { return _position; }
int XALPLMCompass::GetVisibility() const { return _visibility; }
int XALPLMCompass::GetInvalidateCount() const { return _invalidations; }
const XALString& XALPLMCompass::GetName() const { return _name; }
XALVizViewer* XALPLMCompass::GetViewer() const { return _viewer; }
const XALRepPath& XALPLMCompass::GetAnchorPath() const { return _anchor; }
bool XALPLMCompass::IsDestructionRequested() const { return _destructionRequested; }

// A host built with only the operations of its contract (XAL_CONTRACT_ONLY)
// has no watch on its views; the plug-in then watches a view through the
// window that carries it.
#ifndef XAL_CONTRACT_ONLY
XALPLMCompassWeakRef::XALPLMCompassWeakRef(XALPLMCompass* view) noexcept
    : _view(view), _life(LifeOf(view)) {
  if (_life == 0) _view = nullptr;
}

XALPLMCompass* XALPLMCompassWeakRef::Get() const noexcept {
  if (!_view) return nullptr;
  return LifeOf(_view) == _life ? _view : nullptr;
}

void XALPLMCompassWeakRef::Reset() noexcept {
  _view = nullptr;
  _life = 0;
}
#endif

const XALMetaClass* XALPLMCompass::MetaObject() {
  static std::atomic<const XALMetaClass*> meta{nullptr};
  return HostMeta(meta, "XALPLMCompass", XALTypeOfClassImplementation,
                  XALBaseUnknown::MetaObject(), sizeof(XALPLMCompass), nullptr);
}
const XALMetaClass* XALPLMCompass::GetMetaObject() const { return MetaObject(); }

namespace xalhost {

// Negative limits become 0, because a stored -1 would read as "not set yet" and make
// XALGetMaxSelectionMove turn to the environment.
void SetMaxSelectionMove(int limit) { g_selectionLimit.store(limit < 0 ? 0 : limit); }

int RunDelayedDestructions() {
  std::vector<XALPLMCompass*> views;
  {
    DelayedDestructions& delayed = Delayed();
    std::lock_guard lock(delayed.mutex);
    // Taking the whole queue in one swap lets the releases below run without the lock, which the
    // destructor of a queued view takes itself. A view queued during those releases waits for the
    // next run.
    views.swap(delayed.views);
  }
  for (XALPLMCompass* view : views) view->Release();
  // Counts the references released, not the views destroyed: a view that someone else still holds
  // lives on.
  return static_cast<int>(views.size());
}

int PendingDelayedDestructions() {
  DelayedDestructions& delayed = Delayed();
  std::lock_guard lock(delayed.mutex);
  return static_cast<int>(delayed.views.size());
}

}  // namespace xalhost

// ---------------------------------------------------------------------------
// Frame.

XALFrmWindow::XALFrmWindow() = default;

XALFrmWindow::~XALFrmWindow() {
  // The current layout must not keep pointing at a window that is gone.
  if (XALFrmLayout* layout = XALFrmLayout::GetCurrentLayout())
    if (layout->GetCurrentWindow() == this) layout->SetCurrentWindow(nullptr);
}

XALPLMCompass* XALFrmWindow::GetCompass() const { return _compass.get(); }
void XALFrmWindow::SetCompass(XALPLMCompass* compass) {
  _compass = XALVar<XALPLMCompass>(compass);
}

XALFrmLayout::XALFrmLayout() = default;

XALFrmLayout::~XALFrmLayout() {
  // compare_exchange_strong needs a variable it can write to, hence the copy of this. The pointer
  // is cleared only if this layout is the current one; destroying another layout leaves it alone.
  XALFrmLayout* self = this;
  g_currentLayout.compare_exchange_strong(self, nullptr);
}

XALFrmLayout* XALFrmLayout::GetCurrentLayout() { return g_currentLayout.load(); }
XALFrmWindow* XALFrmLayout::GetCurrentWindow() const { return _window; }
// Null is allowed and means that there is no current layout. The caller keeps ownership.
void XALFrmLayout::SetCurrentLayout(XALFrmLayout* layout) { g_currentLayout.store(layout); }
void XALFrmLayout::SetCurrentWindow(XALFrmWindow* window) { _window = window; }

// ---------------------------------------------------------------------------
// The compass interfaces.

#define XAL_COMPASS_INTERFACE(Class, iid)                                                       \
  Class::Class() = default;                                                                     \
  Class::~Class() = default;                                                                    \
  const IID& Class::InterfaceId() {                                                             \
    static constexpr IID id = iid;                                                              \
    return id;                                                                                  \
  }                                                                                             \
  const XALMetaClass* Class::MetaObject() {                                                     \
    static std::atomic<const XALMetaClass*> meta{nullptr};                                      \
    return HostMeta(meta, #Class, XALTypeOfClassInterface, XALBaseUnknown::MetaObject(),        \
                    sizeof(Class), &InterfaceId());                                             \
  }

// Each use defines the constructor, destructor, InterfaceId and MetaObject of one interface, with
// the class name itself as the meta-object's name. The ids are passed as named constants because
// the preprocessor would split a braced initializer at its commas. Each id is a static, so the
// address given to HostMeta stays valid.
XAL_COMPASS_INTERFACE(XALIPLMCompassFilter, kIIDCompassFilter)
XAL_COMPASS_INTERFACE(XALIPLMCompassFilter2, kIIDCompassFilter2)
XAL_COMPASS_INTERFACE(XALIPLMCompassFetcher, kIIDCompassFetcher)
XAL_COMPASS_INTERFACE(XALIPLMCompassAttribute, kIIDCompassAttribute)

#undef XAL_COMPASS_INTERFACE
