// compass-demo: a small host program that loads the LUMOrvexCompass plug-in
// and drives its legend compass on sample results. Try --help.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "tools/compass-demo/Demo.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return compassdemo::RunDemo(args, std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) != 0,
                              isatty(STDERR_FILENO) != 0);
}
