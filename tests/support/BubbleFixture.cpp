/*
 * Builds a bubble view around recording decorations for one test and turns what they hold into
 * strings to compare. The Add* methods queue handles in a pending list, Commit hands that list to
 * the fetcher or the current decoration, and the readers then render the current decoration's
 * groups and shown objects. The view and the scope each track the current decoration, so the
 * constructor and PushChild update both together.
 */
#include "tests/support/BubbleFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace lumotest {

// Gives one string per handle, placeholders included, so element i - 1 of the result belongs to
// object i of the 1-based list.
std::vector<std::string> Names(const XALListValXALBaseUnknown_var& objects, const char* attr) {
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(objects.Size()));
  for (int i = 1; i <= objects.Size(); ++i) {
    const XALBaseUnknown_var& object = objects[i];
    if (!object) {
      names.emplace_back("(null)");
      continue;
    }
    auto attributes = XALVar<XALILUMBubbleResultAttributes>::Query(object.get());
    if (!attributes) {
      names.emplace_back("(opaque)");
      continue;
    }
    // Read the map directly when possible, so that the fixture does not move
    // the result objects' read counter.
    if (auto* result = dynamic_cast<lumref::ResultObject*>(attributes.get())) {
      names.push_back(Utf8(result->Attribute(attr)));
    } else {
      XALUnicodeString value;
      attributes->GetAttributeValue(XALString(attr), value);
      names.push_back(Utf8(value));
    }
  }
  return names;
}

BubbleScope::BubbleScope() : _view(std::make_unique<XALLUMBubbleView>()) {
  _root = XALVar<RecordingDeco>::Adopt(RecordingDeco::Create());
  if (!_root) {
    ADD_FAILURE() << "the bubble's decoration could not be allocated";
    std::abort();  // nothing of the test can run without it
  }
  _current = _root;
  _view->SetCurrentQueryDeco(_current.get());
  // The view becomes global once it has a decoration; the counters are reset last so that this
  // setup is not counted.
  _showing.emplace(_view.get());
  lumotest::ResetViewCounters();
  lumotest::ResetResultReads();
}

BubbleScope::~BubbleScope() {
  // The global registration was given a raw pointer to the view, so it has to end before the view
  // is destroyed.
  _showing.reset();
  // The view releases its reference on the current decoration.
  _view.reset();
  _pending.RemoveAll();
  _fetcher = nullptr;
  // Children first: each holds a reference on its parent.
  while (!_children.empty()) _children.pop_back();
  _current = nullptr;
  _root = nullptr;
}

XALBaseUnknown_var BubbleScope::AddResult(
    std::initializer_list<std::pair<const char*, const char*>> attrs) {
  auto result = XALVar<lumref::ResultObject>::Adopt(CountedResultObject::Create());
  if (!result) {
    ADD_FAILURE() << "a result object could not be allocated";
    return nullptr;
  }
  for (const auto& [name, value] : attrs) result->SetAttribute(name, XALUnicodeString(value));
  XALBaseUnknown_var handle(result);
  _pending.Append(handle);
  return handle;
}

// The width is the larger of 2 and the digits of `count`, so the padding length cannot go
// negative: 40 keeps width 2 (01 to 40), while 100 runs the loop once and gives 001 to 100.
void BubbleScope::AddNumbered(int count, const std::string& prefix, const char* attr) {
  int width = 2;
  for (int n = count; n >= 100; n /= 10) ++width;
  for (int i = 1; i <= count; ++i) {
    std::string number = std::to_string(i);
    std::string value =
        prefix + std::string(static_cast<std::size_t>(width) - number.size(), '0') + number;
    AddResult({{attr, value.c_str()}});
  }
}

XALBaseUnknown_var BubbleScope::AddNull() {
  _pending.Append(XALBaseUnknown_var());
  return nullptr;
}

XALBaseUnknown_var BubbleScope::AddOpaque() {
  auto opaque = XALBaseUnknown_var::Adopt(lumref::OpaqueObject::Create());
  if (!opaque) {
    ADD_FAILURE() << "an opaque object could not be allocated";
    return nullptr;
  }
  _pending.Append(opaque);
  return opaque;
}

void BubbleScope::Commit() {
  // Once a fetcher exists it takes precedence, even after PushChild has made another decoration
  // current.
  if (_fetcher)
    _fetcher->SetResults(_pending);
  else
    _current->SetResults(_pending);
  _pending.RemoveAll();
}

// Creates the fetcher once; a later call attaches the same one to whichever decoration is then
// current.
RecordingFetcher& BubbleScope::UseFetcher() {
  if (!_fetcher) {
    _fetcher = XALVar<RecordingFetcher>::Adopt(RecordingFetcher::Create());
    if (!_fetcher) {
      ADD_FAILURE() << "the result fetcher could not be allocated";
      std::abort();
    }
  }
  _current->SetResultFetcher(_fetcher.get());
  return *_fetcher;
}

RecordingDeco& BubbleScope::PushChild() {
  auto child = XALVar<RecordingDeco>::Adopt(RecordingDeco::Create());
  if (!child) {
    ADD_FAILURE() << "a child decoration could not be allocated";
    std::abort();
  }
  // The parent is read from _current, so this link must be made before _current moves to the
  // child.
  child->SetParentDeco(_current.get());
  _children.push_back(child);
  _current = child;
  _view->SetCurrentQueryDeco(_current.get());
  return *_current;
}

// _current is untouched, so Commit and the readers still work on it.
void BubbleScope::ClearCurrent() { _view->SetCurrentQueryDeco(nullptr); }

lumref::BubbleGroup* BubbleScope::Group(int position) const {
  const XALListValXALBaseUnknown_var& groups = _current->Groups();
  if (position < 1 || position > groups.Size()) return nullptr;
  return dynamic_cast<lumref::BubbleGroup*>(groups[position].get());
}

std::vector<std::string> BubbleScope::GroupTitles() const {
  std::vector<std::string> titles;
  for (int i = 1; i <= _current->Groups().Size(); ++i) {
    lumref::BubbleGroup* group = Group(i);
    titles.push_back(group ? Utf8(group->Title()) : std::string("(not a bubble group)"));
  }
  return titles;
}

// A handle that is not a bubble group yields an empty vector, just like a group without objects;
// GroupTitles tells the two apart.
std::vector<std::vector<std::string>> BubbleScope::GroupMembers(const char* attr) const {
  std::vector<std::vector<std::string>> members;
  for (int i = 1; i <= _current->Groups().Size(); ++i) {
    lumref::BubbleGroup* group = Group(i);
    members.push_back(group ? Names(group->Objects(), attr) : std::vector<std::string>{});
  }
  return members;
}

std::vector<std::vector<std::string>> BubbleScope::GroupShown(const char* attr) const {
  std::vector<std::vector<std::string>> shown;
  for (int i = 1; i <= _current->Groups().Size(); ++i) {
    lumref::BubbleGroup* group = Group(i);
    shown.push_back(group ? Names(group->ShownObjects(), attr) : std::vector<std::string>{});
  }
  return shown;
}

std::vector<std::string> BubbleScope::ShownMembers(const char* attr) const {
  return Names(_current->ShownObjects(), attr);
}

}  // namespace lumotest
