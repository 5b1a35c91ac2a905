// The product's objects are linked into this test program: its module record
// was announced at start-up, and its registration table runs once here.
#pragma once

#include <gtest/gtest.h>

#include "reference/host/XALHostControl.h"

namespace lumotest {

/// Runs the registration tables of the linked modules the first time it is
/// called; gives how many tables that first call ran.
inline int RegisterLinkedProduct() {
  static const int tables = xalhost::RegisterLinkedModules();
  return tables;
}

}  // namespace lumotest
