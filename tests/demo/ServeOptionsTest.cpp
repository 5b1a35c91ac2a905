// The command line of the web view: --serve with its port and address, and
// the combinations it refuses.
#include <gtest/gtest.h>

#include "tools/compass-demo/CommandLine.h"

namespace compassdemo {
namespace {

// Runs ParseCommandLine on argument lists for the web view and checks either the Options it
// returns or the UsageError it throws. Both tests pass the same defaults, so the expected values
// differ through the arguments alone. Accepted lines are checked field by field, refused ones by
// the full message text.
const Defaults kDefaults{"/src/data/sample.json", "/build/libLUMOrvexCompass.so"};

TEST(ServeOptionsTest, ServesOnThisMachineOnlyUnlessToldOtherwise) {
  Options o = ParseCommandLine({"--serve"}, kDefaults);
  EXPECT_EQ(o.action, Options::Action::Serve);
  EXPECT_EQ(o.bind, "127.0.0.1");
  EXPECT_EQ(o.port, kDefaultPort);

  // Covers both spellings, --name=value and --name value, and options placed before --serve. Port
  // 0 must come back as 0 and not turn into kDefaultPort.
  o = ParseCommandLine({"--port=0", "--bind", "0.0.0.0", "--serve", "--language", "fr"},
                       kDefaults);
  EXPECT_EQ(o.action, Options::Action::Serve);
  EXPECT_EQ(o.port, 0);
  EXPECT_EQ(o.bind, "0.0.0.0");
  EXPECT_EQ(o.language, "fr");
  // 65535 is the highest port accepted; 65536 is refused in the table below.
  EXPECT_EQ(ParseCommandLine({"--serve", "--port", "65535"}, kDefaults).port, 65535);
}

TEST(ServeOptionsTest, RefusesWhatItCannotUse) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // An empty value, as in --bind=, counts as a missing one.
  const Case cases[] = {
      {{"--serve", "--port", "65536"},
       "compass-demo: --port 65536: give a port from 1 to 65535, or 0 for a free one"},
      {{"--serve", "--port", "-1"},
       "compass-demo: --port -1: give a port from 1 to 65535, or 0 for a free one"},
      {{"--serve", "--port", "http"},
       "compass-demo: --port http: give a port from 1 to 65535, or 0 for a free one"},
      {{"--serve", "--port"}, "compass-demo: option --port needs a value"},
      {{"--serve", "--bind="}, "compass-demo: option --bind needs a value"},
      {{"--serve=yes"}, "compass-demo: option --serve takes no value"},
      {{"--port", "8080"}, "compass-demo: --port goes with --serve"},
      {{"--bind", "0.0.0.0", "--interactive"}, "compass-demo: --bind goes with --serve"},
      {{"--serve", "--interactive"}, "compass-demo: --interactive and --serve exclude each other"},
      {{"--interactive", "--serve"}, "compass-demo: --interactive and --serve exclude each other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    try {
      ParseCommandLine(c.args, kDefaults);
      // A non-fatal failure, so the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace compassdemo
