// What the built plug-in shows the dynamic linker: exactly the product's nine
// exports, and its registration table in a section of its own.
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

namespace {

/// The standard output of `command`; fails the test when it cannot run.
std::string RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run: " << command;
    return output;
  }
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << command;
  return output;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

std::string Demangled(const std::string& name) {
  int status = 0;
  char* text = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
  std::string result = status == 0 && text ? text : name;
  std::free(text);
  return result;
}

/// Symbols that the linker itself defines in every shared library.
bool MadeByTheLinker(const std::string& name) {
  static const std::set<std::string> names = {"_init", "_fini", "_edata", "_end", "__bss_start"};
  return names.count(name) != 0 || name.rfind("__start_", 0) == 0 ||
         name.rfind("__stop_", 0) == 0;
}

TEST(PluginSymbolsTest, ExportsExactlyTheProductInterface) {
  // --format=posix: one "name type value [size]" line per symbol.
  const std::string table = RunCommand("nm -D --defined-only --format=posix " + Quoted(LUMO_PLUGIN_PATH));
  ASSERT_FALSE(table.empty());
  std::set<std::string> exported;
  std::istringstream lines(table);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string name;
    if (!(fields >> name) || MadeByTheLinker(name)) continue;
    exported.insert(Demangled(name));
  }

  const std::set<std::string> expected = {
      "CreateTIEXALILUMBubbleCompassXALLUMBubbleCompass",
      "CreateTIEXALIPLMCompassFilterXALLUMBubbleCompassFilterBubble",
      "CreateTIEXALIPLMCompassFetcherXALLUMBubbleCompassFilterBubble",
      "CreateBOAXALIPLMCompassFilter2XALLUMBubbleCompassFilterBubble",
      "CreateBOAXALIPLMCompassAttributeXALLUMBubbleCompassLegendBubble",
      "TIEXALILUMBubbleCompassXALLUMBubbleCompass::MetaObject()",
      "TIEXALIPLMCompassFilterXALLUMBubbleCompassFilterBubble::MetaObject()",
      "TIEXALIPLMCompassFetcherXALLUMBubbleCompassFilterBubble::MetaObject()",
      "QUILLON_TORQ_INTERNAL_LUMOrvexCompass",
  };
  EXPECT_EQ(exported, expected) << table;
}

TEST(PluginSymbolsTest, RegistrationTableHasASectionOfItsOwn) {
  const std::string sections = RunCommand("readelf -S -W " + Quoted(LUMO_PLUGIN_PATH));
  std::istringstream lines(sections);
  int found = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line.substr(line.find(']') == std::string::npos
                                              ? line.size()
                                              : line.find(']') + 1));
    std::string name, type, address, offset, size;
    if (!(fields >> name >> type >> address >> offset >> size) || name != "vekom") continue;
    ++found;
    // A null first slot and six registration functions.
    EXPECT_EQ(std::stoul(size, nullptr, 16), 7 * sizeof(void*)) << line;
  }
  EXPECT_EQ(found, 1) << sections;
}

}  // namespace
