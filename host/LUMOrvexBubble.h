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
  XALILUMBubbleQueryDeco();
  static const IID& InterfaceId();
  static const XALMetaClass* MetaObject();

  /// Class name of the legend extension; may be empty.
  virtual HRESULT GetExtensionClassName(XALString& className) = 0;
  virtual HRESULT PrepareResults() = 0;
  /// The result list (1-based) when there is no result fetcher.
  virtual const XALListValXALBaseUnknown_var& GetResults() = 0;
  /// The objects shown when the bubble is not grouped.
  virtual HRESULT SetShownObjects(const XALListValXALBaseUnknown_var& objects) = 0;
  /// Group handles, shown in list order.
  virtual HRESULT SetGroups(const XALListValXALBaseUnknown_var& groups) = 0;
  virtual HRESULT ClearGroups() = 0;
  /// A new group for `count` objects (flag 1: a grouping's group, 0: the
  /// overflow group), with one reference; null means no group.
  virtual HRESULT CreateGroup(XALILUMBubbleGroup** group, int count, const byte* flag) = 0;
  /// The result fetcher with one reference, or null.
  virtual HRESULT GetResultFetcher(XALILUMBubbleResultFetcher** fetcher) = 0;
  virtual HRESULT SetModified(int modified) = 0;
  virtual HRESULT UpdateContents() = 0;
  /// The decoration this one derives from, null at the root; borrowed, no
  /// reference.
  virtual HRESULT GetParentDeco(XALILUMBubbleQueryDeco** parent) = 0;
  virtual HRESULT SetTitle(const XALUnicodeString& title) = 0;
  virtual HRESULT GetTitle(XALUnicodeString& title) = 0;
  /// Attribute code of the grouping shown (-1 for none).
  virtual HRESULT SetCurrentAttributeCode(int code) = 0;
  virtual HRESULT GetCurrentAttributeCode(int& code) = 0;
  /// Called after each of the two setters of the legend state.
  virtual HRESULT LegendStateChanged() = 0;
  virtual HRESULT SetActiveCustomKey(const XALString& key) = 0;
  virtual HRESULT GetActiveCustomKey(XALString& key) = 0;
  virtual byte IsGroupedByNameRange() = 0;
  virtual HRESULT SetGroupedByNameRange(const byte& grouped) = 0;
  /// The caller presets the limit (15); the decoration may change it.
  virtual HRESULT GetShownObjectLimit(int& limit) = 0;

 protected:
  ~XALILUMBubbleQueryDeco() override;
};

/// A group of the bubble.
class LUM_BUBBLE_API XALILUMBubbleGroup : public XALBaseUnknown {
 public:
  XALILUMBubbleGroup();
  static const IID& InterfaceId();
  static const XALMetaClass* MetaObject();

  virtual HRESULT SetTitle(const XALUnicodeString& title) = 0;
  virtual HRESULT SetShownObjects(const XALListValXALBaseUnknown_var& objects) = 0;
  virtual HRESULT SetObjects(const XALListValXALBaseUnknown_var& objects) = 0;
  /// The objects given to SetObjects, in order.
  virtual HRESULT GetObjects(XALListValXALBaseUnknown_var& objects) = 0;

 protected:
  ~XALILUMBubbleGroup() override;
};

/// Gives the results of a decoration that fetches them in pages.
class LUM_BUBBLE_API XALILUMBubbleResultFetcher : public XALBaseUnknown {
 public:
  XALILUMBubbleResultFetcher();
  static const IID& InterfaceId();
  static const XALMetaClass* MetaObject();

  virtual HRESULT GetResults(XALListValXALBaseUnknown_var& results) = 0;
  virtual HRESULT PrepareResults() = 0;
  virtual byte IsFetchBlocked() = 0;
  virtual HRESULT FetchCommand1(const short& value, int option) = 0;
  virtual HRESULT FetchCommand2() = 0;
  virtual HRESULT FetchCommand3(int option) = 0;
  virtual HRESULT FetchCommand4(int option) = 0;
  virtual HRESULT FetchCommand5(const int& value, int option) = 0;
  virtual HRESULT GetFetchValue1(int& value) = 0;
  virtual HRESULT GetFetchValue2(int& value) = 0;
  virtual HRESULT GetResultCount(int& count) = 0;

 protected:
  ~XALILUMBubbleResultFetcher() override;
};

/// The attributes of a result object.
class LUM_BUBBLE_API XALILUMBubbleResultAttributes : public XALBaseUnknown {
 public:
  XALILUMBubbleResultAttributes();
  static const IID& InterfaceId();
  static const XALMetaClass* MetaObject();

  /// The display text of attribute `name` (a date as decimal seconds since
  /// 1970-01-01 UTC); E_FAIL and an unchanged `text` when the object lacks it.
  virtual HRESULT GetAttributeValue(const XALString& name, XALUnicodeString& text) = 0;

 protected:
  ~XALILUMBubbleResultAttributes() override;
};

/// Custom attributes that a legend extension adds to the compass legends.
class LUM_BUBBLE_API XALILUMBubbleLegendExtension : public XALBaseUnknown {
 public:
  XALILUMBubbleLegendExtension();
  static const IID& InterfaceId();
  static const XALMetaClass* MetaObject();

  /// Appends, per custom attribute, its key, label, value kind and quadrant
  /// (four parallel 1-based collections).
  virtual HRESULT GetLegendAttributes(XALListValXALString& keys,
                                      XALListValXALUnicodeString& labels, XALRawCollint& kinds,
                                      XALRawCollint& quadrants) = 0;

 protected:
  ~XALILUMBubbleLegendExtension() override;
};

/// The result bubble's view.
class LUM_BUBBLE_API XALLUMBubbleView {
 public:
  XALLUMBubbleView();
  virtual ~XALLUMBubbleView();
  XALLUMBubbleView(const XALLUMBubbleView&) = delete;
  XALLUMBubbleView& operator=(const XALLUMBubbleView&) = delete;

  /// The current query decoration with one reference, or null.
  HRESULT GetCurrentQueryDeco(XALILUMBubbleQueryDeco** deco);
  /// The view keeps one reference on `deco` (null: no decoration).
  void SetCurrentQueryDeco(XALILUMBubbleQueryDeco* deco);

  /// Redraws the bubble from `deco`.
  static HRESULT RefreshQueryDecoBubble(XALILUMBubbleQueryDeco* deco);
  /// Raises the bubble.
  static HRESULT BringToFront(XALILUMBubbleQueryDeco* deco);

 private:
  XALVar<XALILUMBubbleQueryDeco> _current;
};

/// The one bubble view, or null when there is none.
LUM_BUBBLE_API extern XALLUMBubbleView* _pGlobalBubbleView;
