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
  explicit XALVizViewer(const XALString& name);
  ~XALVizViewer();
  const XALString& GetName() const;

 private:
  XALString _name;
};

/// A path to a representation in the viewer (what a compass is anchored on).
class XAL_HOST_API XALRepPath {
 public:
  XALRepPath();
  explicit XALRepPath(const XALString& path);
  const XALString& GetPath() const;

 private:
  XALString _path;
};

struct XALMathPointf {
  float x = 0, y = 0, z = 0;
};

/// A compass mode: 1 North, 2 South, 3 a quadrant without built-in
/// attributes, 4 West, 0 none.
class XAL_HOST_API XALPLMCompassMode {
 public:
  XALPLMCompassMode(int mode, byte flag);
  XALPLMCompassMode(const XALPLMCompassMode&);
  XALPLMCompassMode& operator=(const XALPLMCompassMode&);
  ~XALPLMCompassMode();
  int GetMode() const;
  byte GetFlag() const;

 private:
  int _mode;
  byte _flag;
};

/// A notification sent by a publisher to its subscribers.
class XAL_HOST_API XALNotification {
 public:
  explicit XALNotification(const char* className);
  virtual ~XALNotification();
  const char* GetClassName() const;

 private:
  const char* _className;
};

/// The notification of a change of the current set of objects.
class XAL_HOST_API XALCSOChangeNotification : public XALNotification {
 public:
  XALCSOChangeNotification();
  static const char* ClassName();
};

/// A component that can subscribe to the notifications of publishers.
class XAL_HOST_API XALEventSubscriber : public XALBaseUnknown {
 public:
  /// A callback method of the subscriber: the notification and the client
  /// datum given to AddCallback.
  using CallbackMethod = void (XALEventSubscriber::*)(XALNotification* notification,
                                                      void* clientDatum);

  XALEventSubscriber();

  /// Subscribes `method` of this object to notifications of class
  /// `notificationClassName` from `publisher`; gives the subscription's id (> 0).
  /// The subscription holds no reference on either.
  int AddCallback(XALBaseUnknown* publisher, const char* notificationClassName,
                  CallbackMethod method, void* clientDatum);
  /// Removes the subscription `id` of this object from `publisher`.
  void RemoveCallback(XALBaseUnknown* publisher, int id);

  static const XALMetaClass* MetaObject();
  const XALMetaClass* GetMetaObject() const override;

 protected:
  ~XALEventSubscriber() override;
};

/// The current set of objects (the selection). Elements are given without a
/// reference.
class XAL_HOST_API XALCSO : public XALBaseUnknown {
 public:
  XALCSO();

  int GetSize() const;
  /// Element `i` (1-based); may be null; no reference given.
  XALBaseUnknown* GetElement(int i) const;

  /// The host changes the set with these; each change publishes a
  /// XALCSOChangeNotification. The set holds one reference on each element;
  /// a null element is kept as a null slot.
  void AddElement(XALBaseUnknown* element);
  void Empty();

  static const XALMetaClass* MetaObject();
  const XALMetaClass* GetMetaObject() const override;

 private:
  XALListValXALBaseUnknown_var _elements;

 protected:
  ~XALCSO() override;
};

/// The selection size from which a selection move is refused.
XAL_HOST_API int XALGetMaxSelectionMove();

/// The compass's model: it is built on the compass filter and tells the host
/// compass when the selection changes.
class XAL_HOST_API XALPLMCompassModel : public XALEventSubscriber {
 public:
  /// Keeps its own reference on `filter`.
  explicit XALPLMCompassModel(const XALBaseUnknown_var& filter);

  /// Appends the selected objects to `objects`, one reference each, which the
  /// caller then owns.
  virtual HRESULT GetSelectedObjects(XALRawCollPV& objects);

  /// The filter the model was built on.
  const XALBaseUnknown_var& GetFilter() const;
  /// How many times OnSelectionChanged ran.
  int GetSelectionChangeCount() const;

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
  enum Position : int { PositionNone = 0, PositionDefault = 1, PositionTop = 2, PositionBottom = 3 };

  XALPLMCompass(XALVizViewer* viewer, const XALString& name, int style);

  /// The compass of `window`, or null. No reference given.
  static XALPLMCompass* GetCompass(class XALFrmWindow* window);

  /// The view keeps `model` (one reference), replacing any earlier model.
  void SetModelAnchored(XALPLMCompassModel* model);
  void SetMode(const XALPLMCompassMode& mode);
  HRESULT SetAnchor(const XALRepPath& path, const XALMathPointf& point);
  void SetPosition(Position position);
  void SetVisibility(int visible);
  HRESULT Invalidate();
  /// Hands the view to the host, which releases it later (see the reference
  /// host's delayed destructions).
  void RequestDelayedDestruction();

  // What the view holds, for the host and its tests.
  XALPLMCompassModel* GetModel() const;
  int GetCurrentMode() const;
  Position GetPosition() const;
  int GetVisibility() const;
  int GetInvalidateCount() const;
  const XALString& GetName() const;
  XALVizViewer* GetViewer() const;
  const XALRepPath& GetAnchorPath() const;
  bool IsDestructionRequested() const;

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

/// A window of the host's frame; it may carry a compass.
class XAL_HOST_API XALFrmWindow {
 public:
  XALFrmWindow();
  ~XALFrmWindow();
  /// The window's compass; no reference given.
  XALPLMCompass* GetCompass() const;
  /// The window keeps one reference on `compass` (null removes it).
  void SetCompass(XALPLMCompass* compass);

 private:
  XALVar<XALPLMCompass> _compass;
};

/// The frame layout: which window is current.
class XAL_HOST_API XALFrmLayout {
 public:
  XALFrmLayout();
  ~XALFrmLayout();
  /// The current layout, or null.
  static XALFrmLayout* GetCurrentLayout();
  /// The current window, or null.
  XALFrmWindow* GetCurrentWindow() const;

  static void SetCurrentLayout(XALFrmLayout* layout);
  void SetCurrentWindow(XALFrmWindow* window);

 private:
  XALFrmWindow* _window = nullptr;
};

// The compass interfaces a library implements.

/// The legend of a compass mode, old form: a handle list and a name list.
class XAL_HOST_API XALIPLMCompassFilter : public XALBaseUnknown {
 public:
  XALIPLMCompassFilter();
  static const IID& InterfaceId();
  static const XALMetaClass* MetaObject();

  virtual HRESULT GetLegend(const XALPLMCompassMode& mode, const XALBaseUnknown_var& scope,
                            XALListValXALBaseUnknown_var& handles,
                            XALListValXALString& names) = 0;

 protected:
  ~XALIPLMCompassFilter() override;
};

/// The legend of a compass mode with its legend entries.
class XAL_HOST_API XALIPLMCompassFilter2 : public XALBaseUnknown {
 public:
  XALIPLMCompassFilter2();
  static const IID& InterfaceId();
  static const XALMetaClass* MetaObject();

  /// `legend` receives XALIPLMCompassAttribute components as handles.
  virtual HRESULT GetLegend(const XALPLMCompassMode& mode, const XALBaseUnknown_var& scope,
                            XALListValXALBaseUnknown_var& handles, XALListValXALString& names,
                            XALListValXALBaseUnknown_var& legend) = 0;

 protected:
  ~XALIPLMCompassFilter2() override;
};

/// Result fetching driven by the compass.
class XAL_HOST_API XALIPLMCompassFetcher : public XALBaseUnknown {
 public:
  XALIPLMCompassFetcher();
  static const IID& InterfaceId();
  static const XALMetaClass* MetaObject();

  virtual void FetcherOperation1() = 0;
  virtual void FetcherOperation2() = 0;
  virtual void FetcherOperation3() = 0;
  virtual void FetcherOperation4() = 0;
  virtual void FetcherOperation5(int value) = 0;
  virtual int FetcherOperation6() = 0;
  virtual int FetcherOperation7() = 0;
  virtual int FetcherOperation8() = 0;
  virtual void FetcherOperation9() = 0;

 protected:
  ~XALIPLMCompassFetcher() override;
};

/// One entry of a compass legend.
class XAL_HOST_API XALIPLMCompassAttribute : public XALBaseUnknown {
 public:
  XALIPLMCompassAttribute();
  static const IID& InterfaceId();
  static const XALMetaClass* MetaObject();

  virtual HRESULT GetLabel(XALUnicodeString& label) = 0;
  virtual void Activate() = 0;
  virtual unsigned char IsActive() = 0;

 protected:
  ~XALIPLMCompassAttribute() override;
};

using XALIPLMCompassFilter_var = XALVar<XALIPLMCompassFilter>;
