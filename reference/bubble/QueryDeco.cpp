// A query decoration that really holds its results, groups and legend state.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>

#include "reference/bubble/BubbleMeta.h"
#include "reference/bubble/LUMBubbleReference.h"

namespace lumref {

namespace {

constexpr int kDefaultShownLimit = 15;

/// LUM_SHOWN_OBJECT_LIMIT when it holds a whole decimal int, else 15.
int DefaultShownLimit() {
  const char* text = std::getenv("LUM_SHOWN_OBJECT_LIMIT");
  if (!text || !*text) return kDefaultShownLimit;
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < INT_MIN || value > INT_MAX)
    return kDefaultShownLimit;
  return static_cast<int>(value);
}

/// Room for `capacity` elements in `list`. The host's Reserve is not among
/// the operations of its contract: built for a host with only those
/// (XAL_CONTRACT_ONLY), the decoration makes no room and its lists grow as
/// they fill.
template <class List>
void MakeRoom(List& list, int capacity) {
#ifdef XAL_CONTRACT_ONLY
  static_cast<void>(list);
  static_cast<void>(capacity);
#else
  list.Reserve(capacity);
#endif
}

}  // namespace

QueryDeco::QueryDeco() : _shownLimit(DefaultShownLimit()) {}

QueryDeco::~QueryDeco() = default;

QueryDeco* QueryDeco::Create() { return new QueryDeco; }

const XALMetaClass* QueryDeco::MetaObject() {
  static std::atomic<const XALMetaClass*> meta{nullptr};
  return internal::ClassMeta(meta, "LUMRefQueryDeco", XALILUMBubbleQueryDeco::MetaObject(),
                             sizeof(QueryDeco));
}

const XALMetaClass* QueryDeco::GetMetaObject() const { return MetaObject(); }

HRESULT QueryDeco::GetExtensionClassName(XALString& className) {
  className = _extensionClassName;
  return S_OK;
}

HRESULT QueryDeco::PrepareResults() { return S_OK; }

const XALListValXALBaseUnknown_var& QueryDeco::GetResults() { return _results; }

HRESULT QueryDeco::SetShownObjects(const XALListValXALBaseUnknown_var& objects) {
  _shown = objects;
  return S_OK;
}

HRESULT QueryDeco::SetGroups(const XALListValXALBaseUnknown_var& groups) {
  // Groups made here fit in the room their creation made.
  _groups = groups;
  _pendingGroups = 0;
  return S_OK;
}

HRESULT QueryDeco::ClearGroups() {
  _groups.RemoveAll();
  // The overflow group belongs to the grouping state being dropped.
  _overflow = nullptr;
  return S_OK;
}

HRESULT QueryDeco::CreateGroup(XALILUMBubbleGroup** group, int count, const byte* flag) {
  if (!group) return E_FAIL;
  *group = nullptr;
  if (!flag || count < 0) return E_FAIL;
  XALVar<BubbleGroup> made = NewGroup(count, *flag);
  if (!made) return E_FAIL;
  // Room is made now for everything the group and its hand-over will hold
  // (its objects, the ones it shows, its place among the groups), so that
  // filling the group and handing the groups over cannot run out of memory
  // once the old groups are cleared. Without that room there is no group.
  try {
    MakeRoom(made->_objects, count);
    MakeRoom(made->_shown, std::min(count, _shownLimit >= 0 ? _shownLimit : kDefaultShownLimit));
    if (*flag != 0) MakeRoom(_groups, _pendingGroups + 1);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (*flag != 0) ++_pendingGroups;
  if (*flag == 0) _overflow = made;
  *group = made.Detach();
  return S_OK;
}

XALVar<BubbleGroup> QueryDeco::NewGroup(int count, byte flag) {
  return Make<BubbleGroup>(count, flag);
}

HRESULT QueryDeco::GetResultFetcher(XALILUMBubbleResultFetcher** fetcher) {
  if (!fetcher) return E_FAIL;
  *fetcher = _fetcher.get();
  if (!*fetcher) return E_FAIL;
  (*fetcher)->AddRef();
  return S_OK;
}

HRESULT QueryDeco::SetModified(int /*modified*/) { return S_OK; }

HRESULT QueryDeco::UpdateContents() { return S_OK; }

HRESULT QueryDeco::GetParentDeco(XALILUMBubbleQueryDeco** parent) {
  if (!parent) return E_FAIL;
  *parent = _parent.get();
  return S_OK;
}

HRESULT QueryDeco::SetTitle(const XALUnicodeString& title) {
  _title = title;
  return S_OK;
}

HRESULT QueryDeco::GetTitle(XALUnicodeString& title) {
  title = _title;
  return S_OK;
}

HRESULT QueryDeco::SetCurrentAttributeCode(int code) {
  _attributeCode = code;
  return S_OK;
}

HRESULT QueryDeco::GetCurrentAttributeCode(int& code) {
  code = _attributeCode;
  return S_OK;
}

HRESULT QueryDeco::LegendStateChanged() { return S_OK; }

HRESULT QueryDeco::SetActiveCustomKey(const XALString& key) {
  _customKey = key;
  return S_OK;
}

HRESULT QueryDeco::GetActiveCustomKey(XALString& key) {
  key = _customKey;
  return S_OK;
}

byte QueryDeco::IsGroupedByNameRange() { return _groupedByNameRange; }

HRESULT QueryDeco::SetGroupedByNameRange(const byte& grouped) {
  _groupedByNameRange = grouped;
  return S_OK;
}

HRESULT QueryDeco::GetShownObjectLimit(int& limit) {
  if (_shownLimit >= 0) limit = _shownLimit;
  return S_OK;
}

void QueryDeco::SetResults(const XALListValXALBaseUnknown_var& results) {
  // Room for showing every result ungrouped, so that a reset cannot run out
  // of memory once the groups are cleared.
  MakeRoom(_shown, results.Size());
  _results = results;
}

void QueryDeco::SetResultFetcher(XALILUMBubbleResultFetcher* fetcher) {
  _fetcher = XALVar<XALILUMBubbleResultFetcher>(fetcher);
}

void QueryDeco::SetParentDeco(XALILUMBubbleQueryDeco* parent) {
  // A decoration that would become its own ancestor would keep itself alive
  // through the chain: such a parent is refused. The walk follows the
  // decorations of this library only (a foreign one ends it).
  for (auto* up = dynamic_cast<QueryDeco*>(parent); up;
       up = dynamic_cast<QueryDeco*>(up->_parent.get())) {
    if (up == this) return;
  }
  _parent = XALVar<XALILUMBubbleQueryDeco>(parent);
}

void QueryDeco::SetExtensionClassName(const XALString& className) {
  _extensionClassName = className;
}

void QueryDeco::SetShownObjectLimit(int limit) { _shownLimit = limit; }

}  // namespace lumref
