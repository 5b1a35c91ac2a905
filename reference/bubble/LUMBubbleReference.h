// The reference bubble library's concrete classes: result objects, groups,
// result fetcher, query decoration and legend extension, and the text
// rendering of the bubble. The demo and the tests build bubbles with these;
// the plug-in only sees the interfaces of host/LUMOrvexBubble.h.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/LUMOrvexBubble.h"

namespace lumref {

/// The version this library was built as, "major.minor.patch": the
/// LUMORVEXCOMPASS_VERSION_STRING of the Version.h it was built with.
LUM_BUBBLE_API const char* Version() noexcept;

/// A result object with named attributes (UTF-8 names, Unicode values).
class LUM_BUBBLE_API ResultObject : public XALILUMBubbleResultAttributes {
 public:
  ResultObject();
  /// A new object with its creation reference (null when allocation fails).
  static ResultObject* Create();
  static const XALMetaClass* MetaObject();
  const XALMetaClass* GetMetaObject() const override;

  HRESULT GetAttributeValue(const XALString& name, XALUnicodeString& text) override;

  void SetAttribute(const std::string& name, const XALUnicodeString& value);
  void RemoveAttribute(const std::string& name);
  /// The value of `name`, or empty.
  XALUnicodeString Attribute(const std::string& name) const;
  /// The object's display name ("PLM_ExternalID"), as UTF-8.
  std::string DisplayName() const;

 private:
  std::map<std::string, XALUnicodeString, std::less<>> _attributes;

 protected:
  ~ResultObject() override;
};

/// A component that answers for no bubble interface (a result object that
/// cannot give its attributes).
class LUM_BUBBLE_API OpaqueObject : public XALBaseUnknown {
 public:
  static OpaqueObject* Create();
  static const XALMetaClass* MetaObject();
  const XALMetaClass* GetMetaObject() const override;

 protected:
  ~OpaqueObject() override = default;
};

class QueryDeco;

/// A group of the bubble.
class LUM_BUBBLE_API BubbleGroup : public XALILUMBubbleGroup {
 public:
  BubbleGroup(int count, byte flag);
  static const XALMetaClass* MetaObject();
  const XALMetaClass* GetMetaObject() const override;

  HRESULT SetTitle(const XALUnicodeString& title) override;
  HRESULT SetShownObjects(const XALListValXALBaseUnknown_var& objects) override;
  HRESULT SetObjects(const XALListValXALBaseUnknown_var& objects) override;
  HRESULT GetObjects(XALListValXALBaseUnknown_var& objects) override;

  const XALUnicodeString& Title() const { return _title; }
  const XALListValXALBaseUnknown_var& Objects() const { return _objects; }
  const XALListValXALBaseUnknown_var& ShownObjects() const { return _shown; }
  int Count() const { return _count; }
  byte Flag() const { return _flag; }

 private:
  int _count;
  byte _flag;
  XALUnicodeString _title;
  XALListValXALBaseUnknown_var _objects;
  XALListValXALBaseUnknown_var _shown;
  /// The decoration makes room in the lists of the groups it creates.
  friend class QueryDeco;

 protected:
  ~BubbleGroup() override;
};

/// A result fetcher that gives a fixed result list, the two fetch values it
/// was given and whether fetching is blocked; its fetch commands do nothing.
class LUM_BUBBLE_API ResultFetcher : public XALILUMBubbleResultFetcher {
 public:
  ResultFetcher();
  /// A new fetcher with its creation reference (null when allocation fails).
  static ResultFetcher* Create();
  static const XALMetaClass* MetaObject();
  const XALMetaClass* GetMetaObject() const override;

  HRESULT GetResults(XALListValXALBaseUnknown_var& results) override;
  HRESULT PrepareResults() override;
  byte IsFetchBlocked() override;
  HRESULT FetchCommand1(const short& value, int option) override;
  HRESULT FetchCommand2() override;
  HRESULT FetchCommand3(int option) override;
  HRESULT FetchCommand4(int option) override;
  HRESULT FetchCommand5(const int& value, int option) override;
  HRESULT GetFetchValue1(int& value) override;
  HRESULT GetFetchValue2(int& value) override;
  HRESULT GetResultCount(int& count) override;

  void SetResults(const XALListValXALBaseUnknown_var& results) { _results = results; }
  void SetBlocked(bool blocked) { _blocked = blocked; }
  void SetFetchValues(int value1, int value2) { _value1 = value1; _value2 = value2; }
  /// The list GetResults gives.
  const XALListValXALBaseUnknown_var& Results() const { return _results; }

 private:
  XALListValXALBaseUnknown_var _results;
  bool _blocked = false;
  int _value1 = 0;
  int _value2 = 0;

 protected:
  ~ResultFetcher() override;
};

/// A query decoration that really holds its results, groups and legend state.
///
/// When memory runs out, an operation either does all it says or throws
/// std::bad_alloc having changed nothing. CreateGroup makes room for what
/// the group will hold and for its place in the next SetGroups (no room: no
/// group, E_OUTOFMEMORY), and SetResults for showing every result, so that
/// filling groups made here, ClearGroups, SetGroups, SetShownObjects,
/// SetModified and UpdateContents cannot fail once a grouping hands over.
class LUM_BUBBLE_API QueryDeco : public XALILUMBubbleQueryDeco {
 public:
  QueryDeco();
  /// A new decoration with its creation reference (null when allocation fails).
  static QueryDeco* Create();
  static const XALMetaClass* MetaObject();
  const XALMetaClass* GetMetaObject() const override;

  HRESULT GetExtensionClassName(XALString& className) override;
  HRESULT PrepareResults() override;
  const XALListValXALBaseUnknown_var& GetResults() override;
  HRESULT SetShownObjects(const XALListValXALBaseUnknown_var& objects) override;
  HRESULT SetGroups(const XALListValXALBaseUnknown_var& groups) override;
  HRESULT ClearGroups() override;
  HRESULT CreateGroup(XALILUMBubbleGroup** group, int count, const byte* flag) override;
  HRESULT GetResultFetcher(XALILUMBubbleResultFetcher** fetcher) override;
  HRESULT SetModified(int modified) override;
  HRESULT UpdateContents() override;
  HRESULT GetParentDeco(XALILUMBubbleQueryDeco** parent) override;
  HRESULT SetTitle(const XALUnicodeString& title) override;
  HRESULT GetTitle(XALUnicodeString& title) override;
  HRESULT SetCurrentAttributeCode(int code) override;
  HRESULT GetCurrentAttributeCode(int& code) override;
  HRESULT LegendStateChanged() override;
  HRESULT SetActiveCustomKey(const XALString& key) override;
  HRESULT GetActiveCustomKey(XALString& key) override;
  byte IsGroupedByNameRange() override;
  HRESULT SetGroupedByNameRange(const byte& grouped) override;
  HRESULT GetShownObjectLimit(int& limit) override;

  // Setting the decoration up.
  void SetResults(const XALListValXALBaseUnknown_var& results);
  /// The decoration keeps one reference on `fetcher` (null: none).
  void SetResultFetcher(XALILUMBubbleResultFetcher* fetcher);
  /// The decoration keeps one reference on `parent` (null: root).
  void SetParentDeco(XALILUMBubbleQueryDeco* parent);
  void SetExtensionClassName(const XALString& className);
  /// Shown-object limit; a negative value means "leave the caller's preset".
  /// Default: the value of LUM_SHOWN_OBJECT_LIMIT, else 15.
  void SetShownObjectLimit(int limit);

  // What the decoration holds.
  const XALListValXALBaseUnknown_var& Groups() const { return _groups; }
  const XALListValXALBaseUnknown_var& ShownObjects() const { return _shown; }
  const XALUnicodeString& Title() const { return _title; }
  int CurrentAttributeCode() const { return _attributeCode; }
  const XALString& ActiveCustomKey() const { return _customKey; }
  const XALString& ExtensionClassName() const { return _extensionClassName; }
  byte GroupedByNameRange() const { return _groupedByNameRange; }
  /// The limit SetShownObjectLimit (or the default) set; negative: none.
  int ShownObjectLimit() const { return _shownLimit; }
  /// The last overflow group made (flag 0) since the groups were last
  /// cleared, if any.
  XALVar<BubbleGroup> LastOverflowGroup() const { return _overflow; }

 protected:
  /// Makes the group CreateGroup hands out (null when allocation fails). A
  /// subclass can make a subclass of BubbleGroup here.
  virtual XALVar<BubbleGroup> NewGroup(int count, byte flag);

 private:
  XALListValXALBaseUnknown_var _results;
  XALListValXALBaseUnknown_var _groups;
  XALListValXALBaseUnknown_var _shown;
  XALVar<XALILUMBubbleResultFetcher> _fetcher;
  XALVar<XALILUMBubbleQueryDeco> _parent;
  XALVar<BubbleGroup> _overflow;
  XALString _extensionClassName;
  XALUnicodeString _title;
  XALString _customKey;
  int _attributeCode = -1;
  byte _groupedByNameRange = 0;
  int _shownLimit;
  /// Groups of flag 1 made since the last SetGroups: the room kept in
  /// `_groups` for their hand-over.
  int _pendingGroups = 0;

 protected:
  ~QueryDeco() override;
};

/// One custom attribute of a legend extension.
struct CustomAttribute {
  std::string key;
  XALUnicodeString label;
  int kind = 0;
  int quadrant = 0;
};

/// Makes `className` creatable by name as a legend extension that gives
/// `attributes`. Registering the same name again replaces its attributes.
LUM_BUBBLE_API void RegisterLegendExtension(const std::string& className,
                                            std::vector<CustomAttribute> attributes);
/// The legend extension's own class: gives the attributes registered for the
/// class name it was made for.
class LUM_BUBBLE_API LegendExtension : public XALILUMBubbleLegendExtension {
 public:
  explicit LegendExtension(std::vector<CustomAttribute> attributes);
  static const XALMetaClass* MetaObject();
  const XALMetaClass* GetMetaObject() const override;
  HRESULT GetLegendAttributes(XALListValXALString& keys, XALListValXALUnicodeString& labels,
                              XALRawCollint& kinds, XALRawCollint& quadrants) override;

 private:
  std::vector<CustomAttribute> _attributes;

 protected:
  ~LegendExtension() override;
};

/// Makes `view` (null for none) the global bubble view for its lifetime and
/// puts the previous one back when it ends. The view is borrowed and must
/// outlive the scope.
class LUM_BUBBLE_API BubbleViewScope {
 public:
  explicit BubbleViewScope(XALLUMBubbleView* view);
  ~BubbleViewScope();
  BubbleViewScope(const BubbleViewScope&) = delete;
  BubbleViewScope& operator=(const BubbleViewScope&) = delete;

 private:
  XALLUMBubbleView* _previous;
};

/// The text rendering of a decoration: its caption, then each group's title
/// with its object count and shown objects, or the shown objects when it is
/// not grouped.
LUM_BUBBLE_API std::string RenderBubble(XALILUMBubbleQueryDeco* deco);
/// What the bubble view shows: the rendering made by the last
/// RefreshQueryDecoBubble of a decoration of this library (empty after one of
/// another decoration).
LUM_BUBBLE_API const std::string& LastRendering();

/// Told of each refresh and bring-to-front of the bubble view.
class ViewObserver {
 public:
  virtual ~ViewObserver() = default;
  virtual void OnRefresh(XALILUMBubbleQueryDeco* deco) = 0;
  virtual void OnBringToFront(XALILUMBubbleQueryDeco* deco) = 0;
};
/// Null removes the observer; the view does not own it. A host redraws its
/// window of the bubble from here.
LUM_BUBBLE_API void SetViewObserver(ViewObserver* observer);

}  // namespace lumref
