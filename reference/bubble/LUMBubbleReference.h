/// @file
/// The reference bubble library's concrete classes: result objects, groups,
/// result fetcher, query decoration and legend extension, and the text
/// rendering of the bubble. The demo and the tests build bubbles with these;
/// the plug-in only sees the interfaces of host/LUMOrvexBubble.h.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/LUMOrvexBubble.h"

namespace lumref {

/// @return the version this library was built as, "major.minor.patch": the
///         LUMORVEXCOMPASS_VERSION_STRING of the Version.h it was built with.
LUM_BUBBLE_API const char* Version() noexcept;

/// A result object with named attributes (UTF-8 names, Unicode values).
class LUM_BUBBLE_API ResultObject : public XALILUMBubbleResultAttributes {
 public:
  /// An object without attributes.
  ResultObject();
  /// @return a new object with its creation reference, or null when the
  ///         allocation fails.
  static ResultObject* Create();
  /// @return the meta-object of the class.
  static const XALMetaClass* MetaObject();
  const XALMetaClass* GetMetaObject() const override;

  HRESULT GetAttributeValue(const XALString& name, XALUnicodeString& text) override;

  /// Sets (or replaces) an attribute.
  /// @param name the attribute's name.
  /// @param value its display text.
  void SetAttribute(const std::string& name, const XALUnicodeString& value);
  /// Removes an attribute; a missing one is ignored.
  /// @param name the attribute's name.
  void RemoveAttribute(const std::string& name);
  /// @param name the attribute's name.
  /// @return the attribute's value, or the empty text.
  XALUnicodeString Attribute(const std::string& name) const;
  /// @return the object's display name ("PLM_ExternalID"), as UTF-8.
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
  /// @return a new object with its creation reference, or null when the
  ///         allocation fails.
  static OpaqueObject* Create();
  /// @return the meta-object of the class.
  static const XALMetaClass* MetaObject();
  const XALMetaClass* GetMetaObject() const override;

 protected:
  /// Not public: only the last Release deletes it.
  ~OpaqueObject() override = default;
};

class QueryDeco;

/// A group of the bubble.
class LUM_BUBBLE_API BubbleGroup : public XALILUMBubbleGroup {
 public:
  /// An empty, untitled group (QueryDeco::CreateGroup makes them).
  /// @param count how many objects it is made for.
  /// @param flag 1 for a grouping's group, 0 for the overflow group.
  BubbleGroup(int count, byte flag);
  /// @return the meta-object of the class.
  static const XALMetaClass* MetaObject();
  const XALMetaClass* GetMetaObject() const override;

  HRESULT SetTitle(const XALUnicodeString& title) override;
  HRESULT SetShownObjects(const XALListValXALBaseUnknown_var& objects) override;
  HRESULT SetObjects(const XALListValXALBaseUnknown_var& objects) override;
  HRESULT GetObjects(XALListValXALBaseUnknown_var& objects) override;

  /// @return the title last set.
  const XALUnicodeString& Title() const { return _title; }
  /// @return every object of the group, in order.
  const XALListValXALBaseUnknown_var& Objects() const { return _objects; }
  /// @return the objects the group shows.
  const XALListValXALBaseUnknown_var& ShownObjects() const { return _shown; }
  /// @return the count it was made for.
  int Count() const { return _count; }
  /// @return the flag it was made with.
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
  /// A fetcher with no results, not blocked, both fetch values 0.
  ResultFetcher();
  /// @return a new fetcher with its creation reference, or null when the
  ///         allocation fails.
  static ResultFetcher* Create();
  /// @return the meta-object of the class.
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

  /// @param results the list GetResults gives (and GetResultCount counts).
  void SetResults(const XALListValXALBaseUnknown_var& results) { _results = results; }
  /// @param blocked what IsFetchBlocked answers.
  void SetBlocked(bool blocked) { _blocked = blocked; }
  /// @param value1, value2 what GetFetchValue1 and GetFetchValue2 give.
  void SetFetchValues(int value1, int value2) { _value1 = value1; _value2 = value2; }
  /// @return the list GetResults gives.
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
  /// A root decoration without results, groups, fetcher or extension, its
  /// legend state -1 and an empty key.
  QueryDeco();
  /// @return a new decoration with its creation reference, or null when the
  ///         allocation fails.
  static QueryDeco* Create();
  /// @return the meta-object of the class.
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
  /// Sets the results (GetResults), making room for showing every one of
  /// them; throws std::bad_alloc, changing nothing, when memory runs out.
  /// @param results the results, in the bubble's order.
  void SetResults(const XALListValXALBaseUnknown_var& results);
  /// The decoration keeps one reference on `fetcher`.
  /// @param fetcher the result fetcher, or null for none.
  void SetResultFetcher(XALILUMBubbleResultFetcher* fetcher);
  /// The decoration keeps one reference on `parent`.
  /// @param parent the decoration this one derives from, or null at the root.
  void SetParentDeco(XALILUMBubbleQueryDeco* parent);
  /// @param className the legend extension's class name (empty: none).
  void SetExtensionClassName(const XALString& className);
  /// Sets the shown-object limit. Default: the value of
  /// LUM_SHOWN_OBJECT_LIMIT, else 15.
  /// @param limit the objects a group shows; a negative value leaves the
  ///        caller's preset.
  void SetShownObjectLimit(int limit);

  // What the decoration holds.
  /// @return the group handles last set.
  const XALListValXALBaseUnknown_var& Groups() const { return _groups; }
  /// @return the objects shown while not grouped.
  const XALListValXALBaseUnknown_var& ShownObjects() const { return _shown; }
  /// @return the caption.
  const XALUnicodeString& Title() const { return _title; }
  /// @return the attribute code of the grouping shown, -1 for none.
  int CurrentAttributeCode() const { return _attributeCode; }
  /// @return the key of the active custom entry; empty for none.
  const XALString& ActiveCustomKey() const { return _customKey; }
  /// @return the legend extension's class name.
  const XALString& ExtensionClassName() const { return _extensionClassName; }
  /// @return non-zero while grouped by name ranges.
  byte GroupedByNameRange() const { return _groupedByNameRange; }
  /// @return the limit SetShownObjectLimit (or the default) set; negative:
  ///         none.
  int ShownObjectLimit() const { return _shownLimit; }
  /// @return the last overflow group made (flag 0) since the groups were
  ///         last cleared, or null.
  XALVar<BubbleGroup> LastOverflowGroup() const { return _overflow; }

 protected:
  /// Makes the group CreateGroup hands out. A subclass can make a subclass
  /// of BubbleGroup here.
  /// @param count, flag as CreateGroup was given them.
  /// @return the group, or null when the allocation fails.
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
  std::string key;         ///< The attribute's name on the results.
  XALUnicodeString label;  ///< Its legend label.
  int kind = 0;            ///< Its kind (XALILUMBubbleLegendExtension).
  int quadrant = 0;        ///< The compass mode whose legend shows it.
};

/// Makes `className` creatable by name as a legend extension that gives
/// `attributes`. Registering the same name again replaces its attributes.
/// At most 64 names can be registered; a further one is refused with a
/// line on standard error.
/// @param className the class name a decoration gives.
/// @param attributes the custom attributes, in legend order.
LUM_BUBBLE_API void RegisterLegendExtension(const std::string& className,
                                            std::vector<CustomAttribute> attributes);
/// The legend extension's own class: gives the attributes registered for the
/// class name it was made for.
class LUM_BUBBLE_API LegendExtension : public XALILUMBubbleLegendExtension {
 public:
  /// @param attributes what GetLegendAttributes gives.
  explicit LegendExtension(std::vector<CustomAttribute> attributes);
  /// @return the meta-object of the class.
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
  /// @param view the view that becomes _pGlobalBubbleView, or null.
  explicit BubbleViewScope(XALLUMBubbleView* view);
  /// Puts the previous view back.
  ~BubbleViewScope();
  BubbleViewScope(const BubbleViewScope&) = delete;
  BubbleViewScope& operator=(const BubbleViewScope&) = delete;

 private:
  XALLUMBubbleView* _previous;
};

/// The text rendering of a decoration: its caption, then each group's title
/// with its object count and shown objects, or the shown objects when it is
/// not grouped.
/// @param deco a decoration of this library.
/// @return the text, one line per title or object.
LUM_BUBBLE_API std::string RenderBubble(XALILUMBubbleQueryDeco* deco);
/// What the bubble view shows.
/// @return the rendering made by the last RefreshQueryDecoBubble of a
///         decoration of this library (empty after one of another
///         decoration).
LUM_BUBBLE_API const std::string& LastRendering();

/// Told of each refresh and bring-to-front of the bubble view.
class ViewObserver {
 public:
  /// Observers are the host's; the view never deletes one.
  virtual ~ViewObserver() = default;
  /// After XALLUMBubbleView::RefreshQueryDecoBubble.
  /// @param deco the decoration redrawn.
  virtual void OnRefresh(XALILUMBubbleQueryDeco* deco) = 0;
  /// After XALLUMBubbleView::BringToFront.
  /// @param deco the decoration raised.
  virtual void OnBringToFront(XALILUMBubbleQueryDeco* deco) = 0;
};
/// Sets the one observer of the bubble view; a host redraws its window of
/// the bubble from there.
/// @param observer the observer (not owned), or null to remove it.
LUM_BUBBLE_API void SetViewObserver(ViewObserver* observer);

}  // namespace lumref
