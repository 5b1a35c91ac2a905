// Any bytes as a sequence of calls of the web view's API, driven in process
// (no sockets) through the same request reading and handlers the server
// uses, on a session over a small results file with the bundled catalogs.
// Each line of the input is one call: its first byte picks the method, the
// rest is the request's target ("/api/legend?mode=3&mode=3"); a few
// shorthands spell the common calls so that the search reaches deep states.
//
// Checked for every call: the answer is 200 or a 4xx refusal, never a 500;
// it is a JSON object that prints as valid UTF-8; a refusal is exactly
// {"error": "<text>"} with a text that passes the printing rule and changes
// nothing the page can see (the settings, the legend of every mode, the
// bubble); a GET changes nothing either. At the end no component is left.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz/FuzzSupport.h"
#include "reference/host/XALHostControl.h"
#include "tools/compass-demo/JsonView.h"
#include "tools/compass-demo/Printable.h"
#include "tools/compass-demo/ServeApi.h"

namespace {

using compassdemo::ApiReply;
using compassdemo::ApiRequest;
using compassdemo::WebSession;
using nlohmann::json;

constexpr std::size_t kMaxCalls = 48;

/// Twelve objects with every attribute the legends group by, a custom
/// attribute, dates on both sides of the clock, and texts that need quoting.
constexpr const char* kResults = R"({
  "now": 1717243200,
  "title": "Fuzz \u0085 search",
  "extension_class": "LUMFuzzWebExtension",
  "custom_attributes": [
    {"key": "X_colour", "label": "Colour", "kind": "value", "quadrant": 3}
  ],
  "objects": [
    {"PLM_ExternalID": "Bolt-1", "V_version": "A", "V_maturity": "Draft", "LOCKUSER": "ann", "V_user": "ann", "V_organization": "Org A", "C_modified": 1717200000, "C_created": 1600000000, "X_colour": "red"},
    {"PLM_ExternalID": "bolt-2", "V_version": "B", "V_maturity": "Released", "V_user": "bob", "C_modified": 1717243199, "X_colour": "Red"},
    {"PLM_ExternalID": "Écrou-3", "V_version": "A", "V_maturity": "Draft", "LOCKUSER": "bob", "C_modified": 1000000000, "X_colour": "blue"},
    {"PLM_ExternalID": "Nut-4", "V_version": "", "V_user": "ann", "C_created": -1, "X_colour": "\u009b"},
    {"PLM_ExternalID": "Zeta-5", "V_version": "C", "V_maturity": "Obsolete", "C_modified": 1717243200},
    {"PLM_ExternalID": "0-Washer-6", "V_version": "A", "LOCKUSER": "", "V_organization": "Org B"},
    {"PLM_ExternalID": "Gear-7", "V_version": "A", "V_maturity": "Draft", "C_modified": 1717000000, "X_colour": "red"},
    {"PLM_ExternalID": "gear-8", "V_version": "B", "V_organization": "Org A"},
    {"PLM_ExternalID": "Pin-9", "V_version": "D", "LOCKUSER": "carl", "C_modified": 1500000000},
    {"PLM_ExternalID": "Pin-10", "V_version": "A", "V_user": "carl"},
    {"PLM_ExternalID": "Shaft-11", "V_version": "B", "V_maturity": "Released", "X_colour": "green"},
    {"PLM_ExternalID": "𝔸xle-12", "V_version": "A", "C_created": 1717243100}
  ],
  "selection": ["Bolt-1", "Nut-4"]
})";

const char* MethodOf(char c) {
  switch (c) {
    case 'G': return "GET";
    case 'P': return "POST";
    case 'U': return "PUT";
    case 'D': return "DELETE";
    case 'H': return "HEAD";
    default: return (static_cast<unsigned char>(c) & 1) ? "POST" : "GET";
  }
}

/// The shorthands: a digit or two after the letter stands for a common call.
std::string Target(char shorthand, std::string_view rest) {
  const std::string args(rest);
  switch (shorthand) {
    case 'l': return "/api/legend?mode=" + args;
    case 'a': return "/api/activate?mode=" + args.substr(0, 1) + "&position=" + args.substr(std::min<std::size_t>(1, args.size()));
    case 'b': return "/api/bubble" + args;
    case 'g': return "/api/group?group=" + args;
    case 's': return "/api/settings" + args;
    case 't': return "/api/texts" + args;
    default: return std::string(1, shorthand) + args;
  }
}

/// All the page can see of the session.
json Seen(WebSession& web) {
  json seen = {{"settings", web.Settings()}, {"bubble", compassdemo::BubbleJson(web.Current())}};
  for (int mode = 1; mode <= 4; ++mode) {
    seen["legend" + std::to_string(mode)] = compassdemo::ReadLegendJson(web.Current(), mode);
  }
  return seen;
}

void CheckPrintable(const std::string& text, const std::string& what) {
  // The printing rule leaves a text that passes it as it is: no C0 or C1
  // control, no DEL, nothing that is not UTF-8.
  LUMFUZZ_CHECK(compassdemo::Printable(text) == text, what + " breaks the printing rule: " + text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  xalhost::SetCatalogFolder(std::string(LUMO_SOURCE_DIR) + "/catalogs");
  xalhost::SetLanguage("en");
  xalhost::SetClock(1717243200);
  // Loaded once more for the whole run, so that each session's unload leaves
  // it mapped: the fuzzer keeps counters in the instrumented library.
  std::string error;
  static xalhost::Plugin* const kept = xalhost::LoadPlugin(LUMO_PLUGIN_PATH, error);
  LUMFUZZ_CHECK(kept != nullptr, "the plug-in did not load: " + error);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  xalhost::SetLanguage("en");
  lumfuzz::QuietDiagnostics quiet;
  {
    compassdemo::WebSetup setup;
    setup.session.pluginPath = LUMO_PLUGIN_PATH;
    setup.session.resultsName = "fuzz.json";
    setup.info.resultsName = "fuzz.json";
    setup.info.clockSeconds = 1717243200;
    setup.info.language = "en";
    WebSession web(compassdemo::ParseResults(kResults, "fuzz.json"), setup);
    LUMFUZZ_CHECK(web.Open(), "the session did not open");

    std::size_t at = 0, calls = 0;
    while (at < input.size() && calls < kMaxCalls) {
      std::size_t end = input.find('\n', at);
      if (end == std::string_view::npos) end = input.size();
      const std::string_view line = input.substr(at, end - at);
      at = end + 1;
      if (line.empty()) continue;
      ++calls;
      const char* method = MethodOf(line[0]);
      const std::string target =
          line.size() > 1 ? Target(line[1], line.substr(2)) : std::string("/api/settings");

      const json before = Seen(web);
      const ApiRequest request = compassdemo::ApiRequestOf(method, target);
      ApiReply reply;
      try {
        reply = compassdemo::HandleApi(web, request);
      } catch (const std::exception& e) {
        lumfuzz::Fail(__FILE__, __LINE__, target + ": the handler threw: " + e.what());
      }
      LUMFUZZ_CHECK(web.Open(), target + ": the session is gone");
      LUMFUZZ_CHECK(reply.status == 200 || (reply.status >= 400 && reply.status < 500),
                    target + ": status " + std::to_string(reply.status) + " " + reply.body.dump());
      LUMFUZZ_CHECK(reply.body.is_object(), target + ": the answer is not an object");
      const std::string text = compassdemo::JsonText(reply.body);
      LUMFUZZ_CHECK(!json::parse(text, nullptr, false).is_discarded(),
                    target + ": the answer does not print as JSON");
      const json after = Seen(web);
      if (reply.status >= 400) {
        LUMFUZZ_CHECK(reply.body.size() == 1 && reply.body.contains("error") &&
                          reply.body["error"].is_string(),
                      target + ": a refusal that is not {\"error\": ...}: " + reply.body.dump());
        const std::string error = reply.body["error"].get<std::string>();
        LUMFUZZ_CHECK(!error.empty(), target + ": an empty error");
        CheckPrintable(error, target + ": the error");
        LUMFUZZ_CHECK(after == before, target + ": a refusal changed the session");
      } else if (request.method == "GET") {
        LUMFUZZ_CHECK(after == before, target + ": a GET changed the session");
      }
    }
    const long alive = web.Close();
    LUMFUZZ_CHECK(alive == 0, std::to_string(alive) + " components alive after the session");
  }
  xalhost::SetLanguage("en");
  lumfuzz::CheckNoLiveComponents();
  return 0;
}
