/// @file
/// The host's compass framework: compass view, mode, model, the compass
/// interfaces a library implements, frame layout and the current selection.
#pragma once

#include "XALLists.h"
#include "XALObjectModel.h"
#include "XALVar.h"

class XALMetaClass;

/// The 3D viewer a compass is shown in.
class XAL_HOST_API XALVizViewer {
 public:
  /// @param name the viewer's name.
  explicit XALVizViewer(const XALString& name);
  /// A viewer is the host's; it outlives the compasses shown in it.
  ~XALVizViewer();
  /// @return the viewer's name.
  const XALString& GetName() const;

 private:
  XALString _name;
};

/// A path to a representation in the viewer (what a compass is anchored on).
class XAL_HOST_API XALRepPath {
 public:
  /// The empty path.
  XALRepPath();
  /// @param path the representation's path.
  explicit XALRepPath(const XALString& path);
  /// @return the path.
  const XALString& GetPath() const;

 private:
  XALString _path;
};

/// A point in the viewer's space.
struct XALMathPointf {
  float x = 0;  ///< First coordinate.
  float y = 0;  ///< Second coordinate.
  float z = 0;  ///< Third coordinate.
};

/// A compass mode: 1 North, 2 South, 3 a quadrant without built-in
/// attributes, 4 West, 0 none.
class XAL_HOST_API XALPLMCompassMode {
 public:
  /// @param mode 1 North, 2 South, 3, 4 West, 0 none.
  /// @param flag a flag of the host's (the plug-in passes 0).
  XALPLMCompassMode(int mode, byte flag);
  /// @param other the mode copied.
  XALPLMCompassMode(const XALPLMCompassMode& other);
  /// @param other the mode copied.
  /// @return this mode.
  XALPLMCompassMode& operator=(const XALPLMCompassMode& other);
  /// Frees the mode.
  ~XALPLMCompassMode();
  /// @return the mode number.
  int GetMode() const;
  /// @return the flag given at construction.
  byte GetFlag() const;

 private:
  int _mode;
  byte _flag;
};

/// A notification sent by a publisher to its subscribers.
class XAL_HOST_API XALNotification {
 public:
  /// @param className the notification's class name, a text that stays valid.
  explicit XALNotification(const char* className);
  /// Frees the notification.
  virtual ~XALNotification();
  /// @return the notification's class name.
  const char* GetClassName() const;

 private:
  const char* _className;
};

/// The notification of a change of the current set of objects.
class XAL_HOST_API XALCSOChangeNotification : public XALNotification {
 public:
  /// A notification of the class ClassName().
  XALCSOChangeNotification();
  /// @return the class name subscribers give to AddCallback.
  static const char* ClassName();
};

/// A component that can subscribe to the notifications of publishers.
class XAL_HOST_API XALEventSubscriber : public XALBaseUnknown {
 public:
  /// A callback method of the subscriber: the notification and the client
  /// datum given to AddCallback.
  using CallbackMethod = void (XALEventSubscriber::*)(XALNotification* notification,
                                                      void* clientDatum);

  /// A subscriber with no subscription.
  XALEventSubscriber();

  /// Subscribes `method` of this object to notifications from `publisher`.
  /// The subscription holds no reference on either; the host drops the
  /// subscriptions of a subscriber that dies.
  /// @param publisher the object that publishes.
  /// @param notificationClassName the class of notification wanted.
  /// @param method called with each notification and `clientDatum`, on the
  ///        publishing thread.
  /// @param clientDatum passed on to `method`.
  /// @return the subscription's id (> 0); 0 when an argument is null.
  int AddCallback(XALBaseUnknown* publisher, const char* notificationClassName,
                  CallbackMethod method, void* clientDatum);
  /// Removes a subscription of this object; an unknown one is ignored.
  /// @param publisher the publisher given to AddCallback.
  /// @param id the id AddCallback gave.
  void RemoveCallback(XALBaseUnknown* publisher, int id);

  /// @return the meta-object of XALEventSubscriber.
  static const XALMetaClass* MetaObject();
  const XALMetaClass* GetMetaObject() const override;

 protected:
  ~XALEventSubscriber() override;
};

/// The current set of objects (the selection). Elements are given without a
/// reference.
class XAL_HOST_API XALCSO : public XALBaseUnknown {
 public:
  /// An empty set.
  XALCSO();

  /// @return the number of elements, null slots included.
  int GetSize() const;
  /// @param i 1 to GetSize().
  /// @return element `i`; may be null; no reference given.
  XALBaseUnknown* GetElement(int i) const;

  /// Appends an element and publishes a XALCSOChangeNotification. The set
  /// holds one reference on each element.
  /// @param element the object, or null (kept as a null slot).
  void AddElement(XALBaseUnknown* element);
  /// Removes every element (releasing them) and publishes a
  /// XALCSOChangeNotification.
  void Empty();

  /// @return the meta-object of XALCSO.
  static const XALMetaClass* MetaObject();
  const XALMetaClass* GetMetaObject() const override;

 private:
  XALListValXALBaseUnknown_var _elements;

 protected:
  ~XALCSO() override;
};

/// @return the selection size from which a selection move is refused.
XAL_HOST_API int XALGetMaxSelectionMove();

/// The compass's model: it is built on the compass filter and tells the host
/// compass when the selection changes.
class XAL_HOST_API XALPLMCompassModel : public XALEventSubscriber {
 public:
  /// @param filter the compass filter; the model keeps its own reference.
  explicit XALPLMCompassModel(const XALBaseUnknown_var& filter);

  /// Appends the selected objects to `objects`, one reference each, which the
  /// caller then owns (also on failure).
  /// @param objects the collection appended to; not emptied first.
  /// @return S_OK; E_FAIL when there is no selection to give (the host's own
  ///         model has none; a derived model says when).
  virtual HRESULT GetSelectedObjects(XALRawCollPV& objects);

  /// @return the filter the model was built on.
  const XALBaseUnknown_var& GetFilter() const;
  /// @return how many times OnSelectionChanged ran.
  int GetSelectionChangeCount() const;

  /// @return the meta-object of XALPLMCompassModel.
  static const XALMetaClass* MetaObject();
  const XALMetaClass* GetMetaObject() const override;

 protected:
  /// The selection changed: the compass asks for the selected objects again.
  void OnSelectionChanged();

 private:
  XALBaseUnknown_var _filter;
  int _selectionChanges = 0;

 protected:
  ~XALPLMCompassModel() override;
};

/// The compass view shown on a window.
class XAL_HOST_API XALPLMCompass : public XALBaseUnknown {
 public:
  /// Where the view stands on its window.
  enum Position : int {
    PositionNone = 0,     ///< Not placed yet.
    PositionDefault = 1,  ///< The host's usual place (what InitCompass sets).
    PositionTop = 2,      ///< At the top.
    PositionBottom = 3,   ///< At the bottom.
  };

  /// A hidden view without a model.
  /// @param viewer the viewer it is shown in (borrowed).
  /// @param name the view's name.
  /// @param style a style of the host's (the plug-in passes 0).
  XALPLMCompass(XALVizViewer* viewer, const XALString& name, int style);

  /// @param window a window, or null.
  /// @return the compass of `window`, or null; no reference given.
  static XALPLMCompass* GetCompass(class XALFrmWindow* window);

  /// The view keeps `model` (one reference), replacing any earlier model.
  /// @param model the model, or null to drop it.
  void SetModelAnchored(XALPLMCompassModel* model);
  /// @param mode the quadrant shown.
  void SetMode(const XALPLMCompassMode& mode);
  /// Anchors the view on a representation.
  /// @param path the representation's path.
  /// @param point where on it.
  /// @return S_OK; E_FAIL for an empty path.
  HRESULT SetAnchor(const XALRepPath& path, const XALMathPointf& point);
  /// @param position where the view stands.
  void SetPosition(Position position);
  /// @param visible 1 shows the view, 0 hides it.
  void SetVisibility(int visible);
  /// Asks for the view to be redrawn.
  /// @return S_OK.
  HRESULT Invalidate();
  /// Hands the view to the host, which releases it later (see the reference
  /// host's delayed destructions).
  void RequestDelayedDestruction();

  // What the view holds, for the host and its tests.
  /// @return the model the view keeps, or null; no reference given.
  XALPLMCompassModel* GetModel() const;
  /// @return the mode number last set (0 before any).
  int GetCurrentMode() const;
  /// @return the position last set.
  Position GetPosition() const;
  /// @return the visibility last set (0 at first).
  int GetVisibility() const;
  /// @return how many times Invalidate ran.
  int GetInvalidateCount() const;
  /// @return the view's name.
  const XALString& GetName() const;
  /// @return the viewer the view was made for.
  XALVizViewer* GetViewer() const;
  /// @return the path of the last successful SetAnchor.
  const XALRepPath& GetAnchorPath() const;
  /// @return true once RequestDelayedDestruction ran.
  bool IsDestructionRequested() const;

  /// @return the meta-object of XALPLMCompass.
  static const XALMetaClass* MetaObject();
  const XALMetaClass* GetMetaObject() const override;

 private:
  XALVizViewer* _viewer;
  XALString _name;
  XALVar<XALPLMCompassModel> _model;
  int _mode = 0;
  Position _position = PositionNone;
  int _visibility = 0;
  int _invalidations = 0;
  XALRepPath _anchor;
  bool _destructionRequested = false;

 protected:
  ~XALPLMCompass() override;
};

/// Watches a compass view without keeping it alive: it tells whether the
/// view still lives. A user that keeps no reference on a view (the one a
/// window carries, which the window may drop) asks it before each use and
/// never reaches a view that is gone. Copying watches the same view; no
/// reference is counted.
class XAL_HOST_API XALPLMCompassWeakRef {
 public:
  /// Watches nothing.
  XALPLMCompassWeakRef() noexcept = default;
  /// Watches a view. Adds no reference.
  /// @param view the view to watch; null watches nothing.
  explicit XALPLMCompassWeakRef(XALPLMCompass* view) noexcept;

  /// @return the view while it lives; null once it has been destroyed, and
  ///         null for another view made later at the same address. No
  ///         reference given.
  XALPLMCompass* Get() const noexcept;
  /// Watches nothing.
  void Reset() noexcept;

 private:
  XALPLMCompass* _view = nullptr;
  /// The view's life number: each view gets a new one when it is made.
  unsigned long long _life = 0;
};

/// A window of the host's frame; it may carry a compass.
class XAL_HOST_API XALFrmWindow {
 public:
  /// A window without a compass.
  XALFrmWindow();
  /// Releases the window's compass, if any.
  ~XALFrmWindow();
  /// @return the window's compass, or null; no reference given.
  XALPLMCompass* GetCompass() const;
  /// The window keeps one reference on `compass`.
  /// @param compass the compass view, or null to remove it.
  void SetCompass(XALPLMCompass* compass);

 private:
  XALVar<XALPLMCompass> _compass;
};

/// The frame layout: which window is current.
class XAL_HOST_API XALFrmLayout {
 public:
  /// A layout without a current window.
  XALFrmLayout();
  /// The layout must not be current any more when it ends.
  ~XALFrmLayout();
  /// @return the current layout, or null.
  static XALFrmLayout* GetCurrentLayout();
  /// @return the current window, or null.
  XALFrmWindow* GetCurrentWindow() const;

  /// @param layout the layout that becomes current (borrowed), or null.
  static void SetCurrentLayout(XALFrmLayout* layout);
  /// @param window the window that becomes current (borrowed), or null.
  void SetCurrentWindow(XALFrmWindow* window);

 private:
  XALFrmWindow* _window = nullptr;
};

// The compass interfaces a library implements.

/// The legend of a compass mode, old form: a handle list and a name list.
class XAL_HOST_API XALIPLMCompassFilter : public XALBaseUnknown {
 public:
  /// Made only as part of an implementation.
  XALIPLMCompassFilter();
  /// @return the interface's identifier.
  static const IID& InterfaceId();
  /// @return the interface's meta-object.
  static const XALMetaClass* MetaObject();

  /// The legend of a compass mode, old form.
  /// @param mode the quadrant.
  /// @param scope a handle the host passes; not read by the plug-in.
  /// @param handles emptied.
  /// @param names emptied.
  /// @return S_OK for modes 1 to 4; E_FAIL for any other mode or when memory
  ///         runs out.
  virtual HRESULT GetLegend(const XALPLMCompassMode& mode, const XALBaseUnknown_var& scope,
                            XALListValXALBaseUnknown_var& handles,
                            XALListValXALString& names) = 0;

 protected:
  ~XALIPLMCompassFilter() override;
};

/// The legend of a compass mode with its legend entries.
class XAL_HOST_API XALIPLMCompassFilter2 : public XALBaseUnknown {
 public:
  /// Made only as part of an implementation.
  XALIPLMCompassFilter2();
  /// @return the interface's identifier.
  static const IID& InterfaceId();
  /// @return the interface's meta-object.
  static const XALMetaClass* MetaObject();

  /// The legend of a compass mode: a legend extension's entries for the
  /// mode, then the mode's built-in ones.
  /// @param mode the quadrant: 1 North, 2 South, 3, 4 West.
  /// @param scope a handle the host passes; not read by the plug-in.
  /// @param handles emptied.
  /// @param names emptied.
  /// @param legend emptied, then receives one XALIPLMCompassAttribute
  ///        component per entry, as handles, in display order.
  /// @return S_OK for modes 1 to 4; E_FAIL for any other mode (the legend
  ///         then holds only extension entries of that mode) and when
  ///         memory runs out (with the entries made so far).
  virtual HRESULT GetLegend(const XALPLMCompassMode& mode, const XALBaseUnknown_var& scope,
                            XALListValXALBaseUnknown_var& handles, XALListValXALString& names,
                            XALListValXALBaseUnknown_var& legend) = 0;

 protected:
  ~XALIPLMCompassFilter2() override;
};

/// Result fetching driven by the compass.
class XAL_HOST_API XALIPLMCompassFetcher : public XALBaseUnknown {
 public:
  /// Made only as part of an implementation.
  XALIPLMCompassFetcher();
  /// @return the interface's identifier.
  static const IID& InterfaceId();
  /// @return the interface's meta-object.
  static const XALMetaClass* MetaObject();

  // Each operation reaches the current decoration's result fetcher; without
  // a bubble view, a decoration or a fetcher, or with a blocked fetcher
  // (IsFetchBlocked), it does nothing.
  /// Sends FetchCommand2().
  virtual void FetcherOperation1() = 0;
  /// Sends FetchCommand1(1, 0).
  virtual void FetcherOperation2() = 0;
  /// Sends FetchCommand4(0).
  virtual void FetcherOperation3() = 0;
  /// Sends FetchCommand3(0).
  virtual void FetcherOperation4() = 0;
  /// Sends FetchCommand5(value, 0).
  /// @param value passed on.
  virtual void FetcherOperation5(int value) = 0;
  /// @return the fetcher's GetFetchValue1, or 0 when it is not reached.
  virtual int FetcherOperation6() = 0;
  /// @return the fetcher's GetFetchValue2, or 0 when it is not reached.
  virtual int FetcherOperation7() = 0;
  /// Reaches nothing.
  /// @return 0.
  virtual int FetcherOperation8() = 0;
  /// Does nothing.
  virtual void FetcherOperation9() = 0;

 protected:
  ~XALIPLMCompassFetcher() override;
};

/// One entry of a compass legend.
class XAL_HOST_API XALIPLMCompassAttribute : public XALBaseUnknown {
 public:
  /// Made only as part of an implementation.
  XALIPLMCompassAttribute();
  /// @return the interface's identifier.
  static const IID& InterfaceId();
  /// @return the interface's meta-object.
  static const XALMetaClass* MetaObject();

  /// @param label receives the entry's label.
  /// @return S_OK; E_FAIL when memory runs out (`label` as it was).
  virtual HRESULT GetLabel(XALUnicodeString& label) = 0;
  /// Regroups the bubble by the entry's attribute, or ungroups it when the
  /// entry is active. On success the entry's flag flips and the bubble's
  /// decoration records the active entry; on failure nothing changes.
  virtual void Activate() = 0;
  /// @return 1 when the entry's grouping is the one the bubble shows, else 0.
  virtual unsigned char IsActive() = 0;

 protected:
  ~XALIPLMCompassAttribute() override;
};

/// A handle of the old-form compass filter.
using XALIPLMCompassFilter_var = XALVar<XALIPLMCompassFilter>;
