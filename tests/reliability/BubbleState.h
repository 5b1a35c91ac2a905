// What the reliability tests compare: everything a user can see of the bubble
// and its legend state, and the check that a grouping accounts for every
// result.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "legend/XALLUMBubbleCompassLegendBubble.h"
#include "reference/bubble/LUMBubbleReference.h"
#include "tests/support/recorders/BubbleRecorders.h"
#include "tests/support/BubbleFixture.h"

namespace lumreliability {

/// The bubble as drawn, every member of every group and of the overflow
/// group, the legend state and the name-range flag of one decoration.
struct BubbleState {
  std::string rendering;
  std::vector<std::vector<std::string>> members;
  std::vector<std::string> overflow;
  int code = -1;
  std::string key;
  int groupedByName = 0;

  static BubbleState Of(lumotest::RecordingDeco& deco) {
    BubbleState state;
    state.rendering = lumref::RenderBubble(&deco);
    for (int i = 1; i <= deco.Groups().Size(); ++i) {
      auto* group = dynamic_cast<lumref::BubbleGroup*>(deco.Groups()[i].get());
      state.members.push_back(group ? lumotest::Names(group->Objects())
                                    : std::vector<std::string>{"(not a bubble group)"});
    }
    if (XALVar<lumref::BubbleGroup> group = deco.LastOverflowGroup())
      state.overflow = lumotest::Names(group->Objects());
    state.code = deco.CurrentAttributeCode();
    state.key = deco.ActiveCustomKey().Std();
    state.groupedByName = deco.GroupedByNameRange();
    return state;
  }

  bool operator==(const BubbleState&) const = default;

  friend void PrintTo(const BubbleState& s, std::ostream* out) {
    *out << "\n"
         << s.rendering << "legend state " << s.code << " '" << s.key << "'"
         << (s.groupedByName ? ", grouped by name" : "") << "; " << s.members.size() << " group(s)";
    for (const auto& group : s.members) *out << " [" << group.size() << "]";
    if (!s.overflow.empty()) *out << ", overflow of " << s.overflow.size();
    *out << "\n";
  }
};

/// Every non-null result of `results` is in exactly one group of `deco`, and
/// every group member is one of the results.
inline testing::AssertionResult EveryResultInOneGroup(lumotest::RecordingDeco& deco,
                                                      const XALListValXALBaseUnknown_var& results) {
  std::vector<XALBaseUnknown*> expected;
  for (int i = 1; i <= results.Size(); ++i)
    if (results[i]) expected.push_back(results[i].get());
  std::vector<XALBaseUnknown*> grouped;
  for (int g = 1; g <= deco.Groups().Size(); ++g) {
    auto* group = dynamic_cast<lumref::BubbleGroup*>(deco.Groups()[g].get());
    if (!group) return testing::AssertionFailure() << "group " << g << " is not a bubble group";
    for (int i = 1; i <= group->Objects().Size(); ++i)
      if (group->Objects()[i]) grouped.push_back(group->Objects()[i].get());
  }
  std::sort(expected.begin(), expected.end());
  std::sort(grouped.begin(), grouped.end());
  if (expected != grouped)
    return testing::AssertionFailure() << expected.size() << " non-null results, " << grouped.size()
                                       << " grouped objects, not the same ones";
  return testing::AssertionSuccess();
}

}  // namespace lumreliability
