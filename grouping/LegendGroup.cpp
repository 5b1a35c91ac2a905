// A grouping record: the results filed under one value.
#include "grouping/LegendGroup.h"

#include <new>
#include <utility>

LegendGroup::LegendGroup(XALUnicodeString label) : _label(std::move(label)) {}

LegendGroup::~LegendGroup() = default;

std::unique_ptr<LegendGroup> LegendGroup::Make(XALUnicodeString label) {
  return std::unique_ptr<LegendGroup>(new (std::nothrow) LegendGroup(std::move(label)));
}
