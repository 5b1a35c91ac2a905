// A bubble view with a real query decoration, filled with result objects, for
// the length of one test.
//
//   lumotest::BubbleScope bubble;             // view + one current decoration
//   bubble.AddResult({{"PLM_ExternalID", "P-1"}, {"V_version", "A"}});
//   bubble.AddNull();                         // a null handle in the list
//   bubble.AddOpaque();                       // an object without attributes
//   bubble.Commit();                          // the decoration now holds them
//   ... run the code under test ...
//   EXPECT_EQ(bubble.GroupTitles(), (std::vector<std::string>{"Version: A"}));
//
// The scope installs its own view as _pGlobalBubbleView and restores the
// previous one at destruction, releasing every object it made. It also resets
// the view's counters and the result objects' read counter at construction.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/LUMOrvexBubble.h"
#include "host/XALVar.h"
#include "reference/bubble/LUMBubbleReference.h"
#include "tests/support/common/Text.h"
#include "tests/support/recorders/BubbleRecorders.h"

namespace lumotest {

using lumosupport::Utf8;

/// The value of attribute `attr` of each object of `objects`, as UTF-8:
/// "(null)" for a null handle, "(opaque)" for an object that gives no
/// attributes, "" for an object that lacks the attribute.
std::vector<std::string> Names(const XALListValXALBaseUnknown_var& objects,
                               const char* attr = "PLM_ExternalID");

class BubbleScope {
 public:
  /// A view whose current decoration is a new RecordingDeco.
  BubbleScope();
  ~BubbleScope();
  BubbleScope(const BubbleScope&) = delete;
  BubbleScope& operator=(const BubbleScope&) = delete;

  // Filling the results. Each Add* appends to the pending list and gives the
  // handle (the list keeps its own reference); Commit hands the pending list
  // to the current decoration (SetResults), or to the result fetcher after
  // UseFetcher.
  XALBaseUnknown_var AddResult(std::initializer_list<std::pair<const char*, const char*>> attrs);
  /// `count` results whose `attr` is prefix + a zero-padded number from 1
  /// ("R01".."R40" for 40), so that text order is number order.
  void AddNumbered(int count, const std::string& prefix = "R",
                   const char* attr = "PLM_ExternalID");
  XALBaseUnknown_var AddNull();
  XALBaseUnknown_var AddOpaque();
  /// Gives the pending list away; the next Add* starts a new one.
  void Commit();
  /// The pending list as it stands.
  const XALListValXALBaseUnknown_var& Pending() const { return _pending; }

  /// Makes the current decoration fetch its results through a new
  /// RecordingFetcher (Commit then fills the fetcher).
  RecordingFetcher& UseFetcher();
  /// Null before UseFetcher.
  RecordingFetcher* Fetcher() const { return _fetcher.get(); }

  /// A new decoration whose parent is the current one; it becomes the
  /// current decoration of the view and of this scope.
  RecordingDeco& PushChild();
  /// The view shows no decoration (the scope still holds the decorations).
  void ClearCurrent();

  /// The current decoration.
  RecordingDeco& Deco() const { return *_current; }
  XALVar<RecordingDeco> DecoHandle() const { return _current; }
  /// The first decoration the scope made (the parent of every PushChild).
  RecordingDeco& Root() const { return *_root; }
  XALLUMBubbleView& View() const { return *_view; }

  // What the current decoration shows.
  /// UTF-8 titles of the groups, in order ("(not a bubble group)" for a
  /// handle that is not a lumref::BubbleGroup).
  std::vector<std::string> GroupTitles() const;
  /// Per group, the `attr` values of its objects (see Names).
  std::vector<std::vector<std::string>> GroupMembers(const char* attr = "PLM_ExternalID") const;
  /// Per group, the `attr` values of its shown objects.
  std::vector<std::vector<std::string>> GroupShown(const char* attr = "PLM_ExternalID") const;
  /// The `attr` values of the decoration's shown objects.
  std::vector<std::string> ShownMembers(const char* attr = "PLM_ExternalID") const;
  /// The group at 1-based `position` of the decoration's groups, or null.
  lumref::BubbleGroup* Group(int position) const;

 private:
  std::unique_ptr<XALLUMBubbleView> _view;
  std::optional<lumref::BubbleViewScope> _showing;  // _view as the global view
  XALVar<RecordingDeco> _root;
  XALVar<RecordingDeco> _current;
  std::vector<XALVar<RecordingDeco>> _children;
  XALVar<RecordingFetcher> _fetcher;
  XALListValXALBaseUnknown_var _pending;
};

/// No bubble view at all (_pGlobalBubbleView null) for its lifetime.
class NoBubbleView {
 public:
  NoBubbleView() = default;

 private:
  lumref::BubbleViewScope _none{nullptr};
};

}  // namespace lumotest
