/// @file
/// The sibling bubble library: the result bubble's view, its query decoration,
/// groups, result fetcher, result objects and legend extension.
#pragma once

#include "XALLists.h"
#include "XALObjectModel.h"

class XALILUMBubbleGroup;
class XALILUMBubbleResultFetcher;

/// A query decoration: the results of one search as the bubble shows them,
/// with their grouping and the compass legend state. Operations in the order
/// of the interface.
class LUM_BUBBLE_API XALILUMBubbleQueryDeco : public XALBaseUnknown {
 public:
  /// Made only as part of an implementation.
  XALILUMBubbleQueryDeco();
  /// @return the interface's identifier.
  static const IID& InterfaceId();
  /// @return the interface's meta-object.
  static const XALMetaClass* MetaObject();

  /// @param className receives the legend extension's class name; empty
  ///        when the bubble names none.
  /// @return S_OK, or a failure of the bubble's.
  virtual HRESULT GetExtensionClassName(XALString& className) = 0;
  /// Makes the result list ready for GetResults.
  /// @return S_OK, or a failure of the bubble's.
  virtual HRESULT PrepareResults() = 0;
  /// @return the result list (1-based), read when there is no result
  ///         fetcher.
  virtual const XALListValXALBaseUnknown_var& GetResults() = 0;
  /// Sets the objects shown while the bubble is not grouped.
  /// @param objects the objects, in order.
  /// @return S_OK, or a failure of the bubble's.
  virtual HRESULT SetShownObjects(const XALListValXALBaseUnknown_var& objects) = 0;
  /// Sets the groups, shown in list order.
  /// @param groups the groups' XALBaseUnknown handles.
  /// @return S_OK, or a failure of the bubble's.
  virtual HRESULT SetGroups(const XALListValXALBaseUnknown_var& groups) = 0;
  /// Drops the current groups.
  /// @return S_OK, or a failure of the bubble's.
  virtual HRESULT ClearGroups() = 0;
  /// Makes a new group.
  /// @param group receives the group with one reference, or null for none.
  /// @param count how many objects it will hold.
  /// @param flag 1 for a grouping's group, 0 for the overflow group.
  /// @return S_OK; a failure (E_OUTOFMEMORY) with no group.
  virtual HRESULT CreateGroup(XALILUMBubbleGroup** group, int count, const byte* flag) = 0;
  /// @param fetcher receives the result fetcher with one reference, or null
  ///        when the decoration has none.
  /// @return S_OK, or a failure of the bubble's.
  virtual HRESULT GetResultFetcher(XALILUMBubbleResultFetcher** fetcher) = 0;
  /// Marks the decoration as changed (after SetGroups or SetShownObjects).
  /// @param modified 1.
  /// @return S_OK, or a failure of the bubble's.
  virtual HRESULT SetModified(int modified) = 0;
  /// Brings the decoration's contents up to date (after SetModified).
  /// @return S_OK, or a failure of the bubble's.
  virtual HRESULT UpdateContents() = 0;
  /// @param parent receives the decoration this one derives from, null at
  ///        the root; borrowed, no reference.
  /// @return S_OK, or a failure of the bubble's.
  virtual HRESULT GetParentDeco(XALILUMBubbleQueryDeco** parent) = 0;
  /// @param title the decoration's caption.
  /// @return S_OK, or a failure of the bubble's.
  virtual HRESULT SetTitle(const XALUnicodeString& title) = 0;
  /// @param title receives the decoration's caption.
  /// @return S_OK, or a failure of the bubble's.
  virtual HRESULT GetTitle(XALUnicodeString& title) = 0;
  /// Records the attribute code of the grouping shown.
  /// @param code the legend entry's code, -1 for none.
  /// @return S_OK, or a failure of the bubble's.
  virtual HRESULT SetCurrentAttributeCode(int code) = 0;
  /// @param code receives the attribute code of the grouping shown, -1 for
  ///        none.
  /// @return S_OK, or a failure of the bubble's.
  virtual HRESULT GetCurrentAttributeCode(int& code) = 0;
  /// Called after each of the two setters of the legend state.
  /// @return S_OK, or a failure of the bubble's.
  virtual HRESULT LegendStateChanged() = 0;
  /// Records the key of the active custom legend entry.
  /// @param key the custom attribute's key; empty for none.
  /// @return S_OK, or a failure of the bubble's.
  virtual HRESULT SetActiveCustomKey(const XALString& key) = 0;
  /// @param key receives the key of the active custom entry; empty for none.
  /// @return S_OK, or a failure of the bubble's.
  virtual HRESULT GetActiveCustomKey(XALString& key) = 0;
  /// @return non-zero when the decoration is grouped by name ranges.
  virtual byte IsGroupedByNameRange() = 0;
  /// @param grouped non-zero when the decoration is grouped by name ranges.
  /// @return S_OK, or a failure of the bubble's.
  virtual HRESULT SetGroupedByNameRange(const byte& grouped) = 0;
  /// @param limit preset by the caller (15); the decoration may change it to
  ///        the number of objects a group shows.
  /// @return S_OK, or a failure of the bubble's.
  virtual HRESULT GetShownObjectLimit(int& limit) = 0;

 protected:
  ~XALILUMBubbleQueryDeco() override;
};

/// A group of the bubble.
class LUM_BUBBLE_API XALILUMBubbleGroup : public XALBaseUnknown {
 public:
  /// Made only as part of an implementation.
  XALILUMBubbleGroup();
  /// @return the interface's identifier.
  static const IID& InterfaceId();
  /// @return the interface's meta-object.
  static const XALMetaClass* MetaObject();

  /// @param title the group's title.
  /// @return S_OK, or a failure of the bubble's.
  virtual HRESULT SetTitle(const XALUnicodeString& title) = 0;
  /// @param objects the objects the group shows, in order.
  /// @return S_OK, or a failure of the bubble's.
  virtual HRESULT SetShownObjects(const XALListValXALBaseUnknown_var& objects) = 0;
  /// @param objects every object of the group, in order.
  /// @return S_OK, or a failure of the bubble's.
  virtual HRESULT SetObjects(const XALListValXALBaseUnknown_var& objects) = 0;
  /// @param objects receives the objects given to SetObjects, in order.
  /// @return S_OK, or a failure of the bubble's.
  virtual HRESULT GetObjects(XALListValXALBaseUnknown_var& objects) = 0;

 protected:
  ~XALILUMBubbleGroup() override;
};

/// Gives the results of a decoration that fetches them in pages.
class LUM_BUBBLE_API XALILUMBubbleResultFetcher : public XALBaseUnknown {
 public:
  /// Made only as part of an implementation.
  XALILUMBubbleResultFetcher();
  /// @return the interface's identifier.
  static const IID& InterfaceId();
  /// @return the interface's meta-object.
  static const XALMetaClass* MetaObject();

  /// @param results receives the results fetched so far (1-based).
  /// @return S_OK, or a failure of the bubble's.
  virtual HRESULT GetResults(XALListValXALBaseUnknown_var& results) = 0;
  /// Makes the results ready for GetResults.
  /// @return S_OK, or a failure of the bubble's.
  virtual HRESULT PrepareResults() = 0;
  /// @return non-zero while fetching is blocked: the compass's fetch
  ///         requests are then not passed on.
  virtual byte IsFetchBlocked() = 0;
  // The five fetch commands and two fetch values the compass drives (their
  // meaning is the bubble's).
  /// @param value, option the command's arguments.
  /// @return the bubble's result.
  virtual HRESULT FetchCommand1(const short& value, int option) = 0;
  /// @return the bubble's result.
  virtual HRESULT FetchCommand2() = 0;
  /// @param option the command's argument.
  /// @return the bubble's result.
  virtual HRESULT FetchCommand3(int option) = 0;
  /// @param option the command's argument.
  /// @return the bubble's result.
  virtual HRESULT FetchCommand4(int option) = 0;
  /// @param value, option the command's arguments.
  /// @return the bubble's result.
  virtual HRESULT FetchCommand5(const int& value, int option) = 0;
  /// @param value receives the first fetch value.
  /// @return the bubble's result.
  virtual HRESULT GetFetchValue1(int& value) = 0;
  /// @param value receives the second fetch value.
  /// @return the bubble's result.
  virtual HRESULT GetFetchValue2(int& value) = 0;
  /// @param count receives the number of results.
  /// @return the bubble's result.
  virtual HRESULT GetResultCount(int& count) = 0;

 protected:
  ~XALILUMBubbleResultFetcher() override;
};

/// The attributes of a result object.
class LUM_BUBBLE_API XALILUMBubbleResultAttributes : public XALBaseUnknown {
 public:
  /// Made only as part of an implementation.
  XALILUMBubbleResultAttributes();
  /// @return the interface's identifier.
  static const IID& InterfaceId();
  /// @return the interface's meta-object.
  static const XALMetaClass* MetaObject();

  /// The display text of an attribute.
  /// @param name the attribute's name ("V_version").
  /// @param text receives the text (a date as decimal seconds since
  ///        1970-01-01 UTC).
  /// @return S_OK; E_FAIL and an unchanged `text` when the object lacks the
  ///         attribute.
  virtual HRESULT GetAttributeValue(const XALString& name, XALUnicodeString& text) = 0;

 protected:
  ~XALILUMBubbleResultAttributes() override;
};

/// Custom attributes that a legend extension adds to the compass legends.
class LUM_BUBBLE_API XALILUMBubbleLegendExtension : public XALBaseUnknown {
 public:
  /// Made only as part of an implementation.
  XALILUMBubbleLegendExtension();
  /// @return the interface's identifier.
  static const IID& InterfaceId();
  /// @return the interface's meta-object.
  static const XALMetaClass* MetaObject();

  /// Appends one element per custom attribute to each of four parallel
  /// 1-based collections.
  /// @param keys the attribute's name on the results.
  /// @param labels its legend label.
  /// @param kinds its kind: 0 no information, 1 name ranges, 5 value chunks,
  ///        17 dates, 28 distinct values, 76 lock user.
  /// @param quadrants the compass mode whose legend shows it.
  /// @return S_OK, or a failure of the extension's (not looked at).
  virtual HRESULT GetLegendAttributes(XALListValXALString& keys,
                                      XALListValXALUnicodeString& labels, XALRawCollint& kinds,
                                      XALRawCollint& quadrants) = 0;

 protected:
  ~XALILUMBubbleLegendExtension() override;
};

/// The result bubble's view.
class LUM_BUBBLE_API XALLUMBubbleView {
 public:
  /// A view without a decoration.
  XALLUMBubbleView();
  /// Releases the current decoration.
  virtual ~XALLUMBubbleView();
  XALLUMBubbleView(const XALLUMBubbleView&) = delete;
  XALLUMBubbleView& operator=(const XALLUMBubbleView&) = delete;

  /// @param deco receives the current query decoration with one reference,
  ///        or null when the bubble shows none.
  /// @return S_OK; E_FAIL when `deco` is null or the view has no
  ///         decoration.
  HRESULT GetCurrentQueryDeco(XALILUMBubbleQueryDeco** deco);
  /// The view keeps one reference on `deco`.
  /// @param deco the decoration shown, or null for none.
  void SetCurrentQueryDeco(XALILUMBubbleQueryDeco* deco);

  /// Redraws the bubble from a decoration.
  /// @param deco the decoration.
  /// @return S_OK; E_FAIL for a null decoration; E_OUTOFMEMORY when the
  ///         drawing runs out of memory (the last drawing stays).
  static HRESULT RefreshQueryDecoBubble(XALILUMBubbleQueryDeco* deco);
  /// Raises the bubble.
  /// @param deco the decoration shown.
  /// @return S_OK; E_FAIL for a null decoration.
  static HRESULT BringToFront(XALILUMBubbleQueryDeco* deco);

 private:
  XALVar<XALILUMBubbleQueryDeco> _current;
};

/// The one bubble view, or null when there is none. The host sets it; the
/// plug-in reads the current decoration through it and fails without it.
LUM_BUBBLE_API extern XALLUMBubbleView* _pGlobalBubbleView;
