// 1-based lists of values and the raw collections.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "host/XALLists.h"
#include "reference/host/XALHostControl.h"

namespace {

/// A component that counts its destructions.
class Counted : public XALBaseUnknown {
 public:
  // This tally is shared by the whole process, so a test that reads it sets it to 0 first.
  static int destroyed;

 protected:
  // The destructor is protected, so callers cannot delete the object directly and a count here
  // means its last reference was given up.
  ~Counted() override { ++destroyed; }
};
int Counted::destroyed = 0;

// Adopt takes over the reference that the new object starts with instead of adding one, so the
// returned handle is the only owner.
XALBaseUnknown_var MakeCounted() {
  Counted* p = new Counted;
  EXPECT_NE(p, nullptr);
  return XALBaseUnknown_var::Adopt(p);
}

XALListValXALString Strings(std::initializer_list<const char*> texts) {
  XALListValXALString list;
  for (const char* t : texts) list.Append(XALString(t));
  return list;
}

// Copies the list into a plain vector so that a test can compare contents and order in one check.
// The loop runs from 1 up to and including Size() because positions are 1-based.
std::vector<std::string> Texts(const XALListValXALString& list) {
  std::vector<std::string> out;
  for (int i = 1; i <= list.Size(); ++i) out.push_back(list[i].Std());
  return out;
}

TEST(List, IsOneBasedAndResizes) {
  XALListValXALString list;
  EXPECT_EQ(list.Size(), 0);
  // Append answers the position of the new element, which is also the new size.
  EXPECT_EQ(list.Append(XALString("a")), 1);
  XALString b("b");
  EXPECT_EQ(list.Append(b), 2);
  EXPECT_EQ(list.Append(XALString("c")), 3);
  EXPECT_EQ(list[1].Std(), "a");
  EXPECT_EQ(list[3].Std(), "c");
  list[2] = XALString("B");
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "B", "c"}));

  list.Size(5);  // grows with empty texts
  EXPECT_EQ(list.Size(), 5);
  EXPECT_EQ(list[5].GetLengthInChar(), 0);
  // Shrinking cuts from the end: going from 5 to 2 drops positions 3 to 5 and keeps "a" and "B".
  list.Size(2);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "B"}));
  // A negative size counts as 0 and empties the list.
  list.Size(-4);
  EXPECT_EQ(list.Size(), 0);
}

TEST(List, CopyMoveAndAppendOfAList) {
  XALListValXALString a = Strings({"x", "y"});
  XALListValXALString b = Strings({"z"});
  EXPECT_EQ(a.Append(b), 3);
  EXPECT_EQ(Texts(a), (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(Texts(b), (std::vector<std::string>{"z"}));  // the source is untouched

  // The source grows while it is being read here, so the number of elements to copy has to be
  // settled before the first one is added.
  EXPECT_EQ(a.Append(a), 6);  // appending a list to itself doubles it
  EXPECT_EQ(Texts(a), (std::vector<std::string>{"x", "y", "z", "x", "y", "z"}));

  XALListValXALString copy(a);
  copy[1] = XALString("changed");
  EXPECT_EQ(a[1].Std(), "x");
  XALListValXALString moved(std::move(copy));
  EXPECT_EQ(moved.Size(), 6);
  XALListValXALString assigned;
  assigned = moved;
  EXPECT_EQ(Texts(assigned), Texts(moved));
  // Appending an empty list adds nothing and still answers the last position, 6.
  EXPECT_EQ(a.Append(XALListValXALString()), 6);
}

TEST(List, LocateFindsFirstAtOrAfterFrom) {
  // Building the list in a lambda lets it be const, which also requires Locate to work on a const
  // list.
  const XALListValXALUnicodeString list = [] {
    XALListValXALUnicodeString l;
    for (const char* t : {"a", "b", "a", "c"}) l.Append(XALUnicodeString(t));
    return l;
  }();
  struct Case {
    const char* element;
    int from;
    int found;
  };
  // The list is a, b, a, c. Searching "a" from 2 skips position 1 and finds 3, and from 4 there is
  // none left, so the answer is 0. Starts below 1 behave like 1, a start past the end finds
  // nothing, and "A" shows that case matters.
  const Case cases[] = {
      {"a", 1, 1}, {"a", 2, 3}, {"a", 4, 0}, {"c", 1, 4}, {"c", 5, 0},
      {"d", 1, 0}, {"a", 0, 1}, {"b", -3, 2}, {"A", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.element) + " from " + std::to_string(c.from));
    EXPECT_EQ(list.Locate(XALUnicodeString(c.element), c.from), c.found);
  }
  EXPECT_EQ(XALListValXALString().Locate(XALString("a")), 0);
}

TEST(List, LocateOfHandlesComparesIdentity) {
  XALBaseUnknown_var first = MakeCounted();
  XALBaseUnknown_var second = MakeCounted();
  XALListValXALBaseUnknown_var list;
  list.Append(first);
  list.Append(second);
  // The same component is stored twice so that a search from 2 has to pass over position 1 and
  // answer 3.
  list.Append(first);
  EXPECT_EQ(list.Locate(second), 2);
  EXPECT_EQ(list.Locate(first, 2), 3);
  EXPECT_EQ(list.Locate(XALBaseUnknown_var()), 0);
}

TEST(List, ShrinkingAndRemoveAllReleaseHandles) {
  Counted::destroyed = 0;
  // Components of other tests may be alive, so the checks compare against this starting value, not
  // against 0.
  const long liveBefore = xalhost::LiveComponentCount();
  {
    XALListValXALBaseUnknown_var list;
    for (int i = 0; i < 4; ++i) list.Append(MakeCounted());  // the list holds the only references
    EXPECT_EQ(xalhost::LiveComponentCount(), liveBefore + 4);

    list.Size(1);
    EXPECT_EQ(Counted::destroyed, 3);
    EXPECT_FALSE(list[1].IsNull());

    XALListValXALBaseUnknown_var copy(list);  // a copy adds a reference
    // The copy still refers to the remaining component, so emptying the original destroys nothing
    // and the tally stays at 3.
    list.Size(0);
    EXPECT_EQ(Counted::destroyed, 3);
    copy.RemoveAll(1);
    EXPECT_EQ(Counted::destroyed, 4);

    list.Append(MakeCounted());
    list.Append(MakeCounted());
    list.RemoveAll(0);  // elements are values: both settings release
    EXPECT_EQ(Counted::destroyed, 6);
  }
  EXPECT_EQ(xalhost::LiveComponentCount(), liveBefore);
}

TEST(List, ListDestructionReleasesHandles) {
  Counted::destroyed = 0;
  {
    XALListValXALBaseUnknown_var list;
    list.Append(MakeCounted());
    list.Size(3);  // grown slots are null handles
    EXPECT_TRUE(list[3].IsNull());
  }
  // Of the three slots only the first held a component; releasing the null handles adds nothing to
  // the tally.
  EXPECT_EQ(Counted::destroyed, 1);
}

// ------------------------------------------------------------------ sorting

int CompareKeyOnly(XALString* a, XALString* b) {
  // Texts are "key:tag"; only the key decides, and the comparator answers
  // with arbitrary magnitudes, not just -1 and 1.
  const std::string& x = a->Std();
  const std::string& y = b->Std();
  // Without a colon, find gives npos and substr takes the whole text as the key.
  const std::string kx = x.substr(0, x.find(':'));
  const std::string ky = y.substr(0, y.find(':'));
  if (kx == ky) return 0;
  return kx < ky ? -7 : 12;
}

TEST(ListSort, IsStableWithDuplicates) {
  // The fixed seed gives the same input on every run, so a failure can be repeated.
  std::mt19937 random(7);
  XALListValXALString list;
  constexpr int kCount = 3000;
  for (int tag = 0; tag < kCount; ++tag) {
    // With 3000 texts and at most ten keys, long runs of equal keys are certain. A text looks like
    // "k3:17", where 17 is the input position.
    const std::string text = "k" + std::to_string(random() % 10) + ":" + std::to_string(tag);
    list.Append(XALString(text.c_str()));
  }
  list.QuickSort(&CompareKeyOnly);
  ASSERT_EQ(list.Size(), kCount);
  for (int i = 2; i <= list.Size(); ++i) {
    SCOPED_TRACE(list[i - 1].Std() + " then " + list[i].Std());
    const int order = CompareKeyOnly(&list[i - 1], &list[i]);
    // An assertion that stops at the first wrong pair avoids thousands of follow-up failures.
    ASSERT_LE(order, 0);
    if (order == 0) {
      // Equal keys keep their input order, which is the order of their tags.
      const auto tag = [](const XALString& s) { return std::stoi(s.Std().substr(s.Std().find(':') + 1)); };
      ASSERT_LT(tag(list[i - 1]), tag(list[i]));
    }
  }
}

TEST(ListSort, SortsSmallListsAndIgnoresNullComparator) {
  XALListValXALString list = Strings({"b:1", "a:2", "b:3", "a:4"});
  list.QuickSort(&CompareKeyOnly);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"a:2", "a:4", "b:1", "b:3"}));
  // Without a comparator there is no order to sort by; the call must return and keep all four
  // elements.
  list.QuickSort(nullptr);
  EXPECT_EQ(list.Size(), 4);
  XALListValXALString empty;
  empty.QuickSort(&CompareKeyOnly);
  XALListValXALString one = Strings({"only"});
  one.QuickSort(&CompareKeyOnly);
  EXPECT_EQ(Texts(one), (std::vector<std::string>{"only"}));
}

// QuickSort takes a plain function pointer, which cannot carry state, so the count lives in a
// global.
long g_comparisons = 0;
int CountingCompare(XALUnicodeString* a, XALUnicodeString* b) {
  ++g_comparisons;
  return a->SortCompare(*b);
}

TEST(ListSort, ComparisonsStayWithinNLogNOnEveryOrder) {
  constexpr int kCount = 1 << 13;
  // For 8192 elements log2 is 13, so the limit is 2 * 8192 * 13 = 212992 comparisons. A quadratic
  // sort would need tens of millions.
  const double bound = 2.0 * kCount * std::log2(static_cast<double>(kCount));
  std::mt19937 random(3);
  struct Shape {
    const char* name;
    std::function<int(int)> key;
  };
  // Sorted, reversed, equal and organ-pipe inputs are the usual ways to drive a simple quicksort
  // into quadratic time. The organ pipe climbs to 4096 in the middle and falls back to 1.
  const Shape shapes[] = {
      {"sorted", [](int i) { return i; }},
      {"reversed", [](int i) { return kCount - i; }},
      {"all equal", [](int) { return 5; }},
      {"random", [&random](int) { return static_cast<int>(random() % 100000); }},
      {"organ pipe", [](int i) { return i < kCount / 2 ? i : kCount - i; }},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    XALListValXALUnicodeString list;
    for (int i = 0; i < kCount; ++i) {
      // Padding to eight digits makes text order match number order, so each shape survives the
      // conversion; unpadded, "10" would come before "9".
      char text[16];
      std::snprintf(text, sizeof text, "%08d", shape.key(i));
      list.Append(XALUnicodeString(text));
    }
    // Reset for each shape, because the bound applies to a single sort.
    g_comparisons = 0;
    list.QuickSort(&CountingCompare);
    EXPECT_LE(g_comparisons, static_cast<long>(bound));
    for (int i = 2; i <= list.Size(); ++i) ASSERT_LE(list[i - 1].SortCompare(list[i]), 0);
  }
}

// ------------------------------------------------------------ out of range

TEST(ListDeathTest, IndexingOutsideTheListAborts) {
  // The threadsafe style runs the test binary again for each death check instead of carrying on in
  // a plain fork of this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  XALListValXALString list = Strings({"a", "b"});
  // The const reference selects the const index operator, so both overloads are checked for their
  // range test.
  const XALListValXALString& constList = list;
  XALRawCollint ints;
  ints.Append(1);
  XALRawCollPV pointers;
  EXPECT_DEATH(list[0], "position 0 outside 1\\.\\.2");
  EXPECT_DEATH(list[3], "position 3 outside 1\\.\\.2");
  EXPECT_DEATH(constList[-1], "position -1 outside");
  EXPECT_DEATH(ints[2], "position 2 outside 1\\.\\.1");
  // In an empty collection even position 1 is outside.
  EXPECT_DEATH(pointers[1], "position 1 outside");
}

// --------------------------------------------------------- raw collections

TEST(RawCollections, HoldIntsAndPointersOneBased) {
  XALRawCollint ints;
  EXPECT_EQ(ints.Append(10), 1);
  EXPECT_EQ(ints.Append(-20), 2);
  ints[1] = 11;
  EXPECT_EQ(ints[1], 11);
  EXPECT_EQ(ints[2], -20);
  XALRawCollint intsCopy(ints);
  ints.RemoveAll();
  EXPECT_EQ(ints.Size(), 0);
  EXPECT_EQ(intsCopy.Size(), 2);

  int a = 0;
  int b = 0;
  XALRawCollPV pointers;
  EXPECT_EQ(pointers.Append(&a), 1);
  // A null pointer is an ordinary element: it takes position 2 and counts towards the size.
  EXPECT_EQ(pointers.Append(nullptr), 2);
  EXPECT_EQ(pointers.Append(&b), 3);
  EXPECT_EQ(pointers[1], &a);
  EXPECT_EQ(pointers[2], nullptr);
  EXPECT_EQ(pointers[3], &b);
  XALRawCollPV pointersCopy;
  pointersCopy = pointers;
  pointers.RemoveAll();
  EXPECT_EQ(pointersCopy.Size(), 3);
}

}  // namespace
