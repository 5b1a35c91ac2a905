// compass-demo: a small host program that loads the LUMOrvexCompass plug-in
// and drives its legend compass on sample results. Try --help.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "tools/compass-demo/Demo.h"
#include "tools/compass-demo/LineSource.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Standard input read so that a read error (a folder, /proc/self/mem) is
  // told from its end.
  compassdemo::DescriptorBuffer standardInput(STDIN_FILENO);
  std::istream in(&standardInput);
  return compassdemo::RunDemo(args, in, std::cout, std::cerr, isatty(STDIN_FILENO) != 0,
                              isatty(STDERR_FILENO) != 0);
}
