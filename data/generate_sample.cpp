// Writes a results file for the demo host: product objects with names,
// versions, disciplines, maturity states, owners, organisations, locks and
// dates, plus two custom attributes, a selection and the file's clock.
//
// The output depends only on --count and --seed: the random generator and
// every choice made with it are defined here, not by the standard library,
// so the same arguments give the same bytes on every machine. The defaults
// give data/sample.json.
//
//   lumo-sample-gen [--count N] [--seed S] [--out FILE]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Builds a complete results file as one string in memory, then writes it to a file or to standard
// output. main checks the options and calls Generate, which makes one line per object, picks the
// selection from the names it has made, and joins everything under a header. One Random serves all
// choices, so a draw added, removed or moved changes the values that follow it for the same seed.
constexpr int kDefaultCount = 300;
constexpr std::uint64_t kDefaultSeed = 20240601;
/// The file's clock: 2024-06-01 12:00:00 UTC.
constexpr std::int64_t kNow = 1717243200;

constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;

/// splitmix64: small, fast and fully specified.
class Random {
 public:
  explicit Random(std::uint64_t seed) : _state(seed) {}

  std::uint64_t Next() {
    // Unsigned arithmetic wraps modulo 2^64, so the overflow in this step and in the
    // multiplications below is well defined.
    std::uint64_t z = (_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    // Below drops the low 11 bits of this result, which leaves 53 bits, so the cast to a signed
    // number cannot turn negative.
    return z ^ (z >> 31);
  }
  /// A number in [0, n).
  std::int64_t Below(std::int64_t n) { return static_cast<std::int64_t>(Next() >> 11) % n; }
  /// A number in [low, high].
  std::int64_t Between(std::int64_t low, std::int64_t high) { return low + Below(high - low + 1); }
  /// True with probability percent / 100.
  bool Percent(int percent) { return Below(100) < percent; }

 private:
  // Advanced by Next alone; Below, Between and Percent each move it exactly one step.
  std::uint64_t _state;
};

// A weight counts relative to the sum of its own table, so a table need not add up to 100.
struct Weighted {
  const char* value;
  int weight;
};

// Draws one number below the sum of the weights and walks the table, subtracting each weight until
// the rest falls inside an entry. With kProjects a roll of 60 passes Falcon (60 - 30 = 30) and
// Heron (30 - 25 = 5), and 5 is below 20, so it gives Kestrel. The sum must be positive, since
// Below divides by it.
template <std::size_t N>
const char* Pick(Random& random, const Weighted (&choices)[N]) {
  int total = 0;
  for (const Weighted& c : choices) total += c.weight;
  std::int64_t roll = random.Below(total);
  for (const Weighted& c : choices) {
    if (roll < c.weight) return c.value;
    roll -= c.weight;
  }
  // Not reached while the weights are non-negative, because the roll is smaller than their sum.
  return choices[N - 1].value;
}

// Part names across the alphabet; a few start with an accented letter and two
// with a lower-case one, as legacy imports do.
const Weighted kPartWords[] = {
    {"Actuator", 3}, {"Adapter", 3},  {"Axle", 3},      {"Bearing", 4},   {"Bolt", 4},
    {"Bracket", 5},  {"Bushing", 3},  {"Cam", 2},       {"Clamp", 4},     {"Cover", 4},
    {"Damper", 3},   {"Disc", 3},     {"Dowel", 2},     {"Elbow", 2},     {"Enclosure", 2},
    {"Fan", 2},      {"Fitting", 3},  {"Flange", 3},    {"Gasket", 4},    {"Gear", 4},
    {"Grommet", 2},  {"Hinge", 3},    {"Housing", 4},   {"Hub", 2},       {"Impeller", 2},
    {"Insert", 2},   {"Joint", 2},    {"Jumper", 1},    {"Key", 2},       {"Knob", 2},
    {"Latch", 3},    {"Lever", 3},    {"Linkage", 2},   {"Manifold", 3},  {"Motor", 3},
    {"Mount", 3},    {"Nozzle", 2},   {"Nut", 4},       {"Orifice", 1},   {"Panel", 4},
    {"Pin", 3},      {"Pulley", 2},   {"Pump", 3},      {"Quill", 1},     {"Rail", 3},
    {"Rivet", 3},    {"Rotor", 2},    {"Seal", 4},      {"Sensor", 3},    {"Shaft", 4},
    {"Spacer", 3},   {"Spring", 4},   {"Terminal", 2},  {"Tube", 3},      {"Union", 2},
    {"Valve", 4},    {"Vane", 2},     {"Washer", 4},    {"Wheel", 3},     {"Xbrace", 1},
    {"Yoke", 2},     {"Zener", 1},    {"\u00c9crou", 3}, {"\u00c9trier", 2}, {"\u00d6senblech", 2},
    {"ressort", 1},  {"shim", 1},
};

const Weighted kVersions[] = {
    {"A.1", 30}, {"A.2", 15}, {"B.1", 18}, {"B.2", 10}, {"C.1", 10},
    {"C.2", 6},  {"D.1", 6},  {"E.1", 5},
};

const Weighted kDisciplines[] = {
    {"Mechanical", 45}, {"Electrical", 20}, {"Hydraulic", 10},
    {"Software", 10},   {"Composite", 8},   {"Pneumatic", 7},
};

const Weighted kMaturities[] = {
    {"IN_WORK", 40}, {"FROZEN", 20}, {"RELEASED", 30}, {"OBSOLETE", 10},
};

/// Owners and the organisation each works in.
const std::pair<const char*, const char*> kUsers[] = {
    {"amartin", "Powertrain"},    {"bkeller", "Chassis"},          {"cdubois", "Body"},
    {"dnakamura", "Electronics"}, {"egarcia", "Powertrain"},       {"fhansen", "Interior"},
    {"gmoreau", "Body"},          {"hsato", "Electronics"},        {"ikowalski", "Chassis"},
    {"jl\u00f3pez", "Supplier Quality"}, {"km\u00fcller", "Powertrain"}, {"lrossi", "Interior"},
    {"mpetrov", "Chassis"},       {"nokafor", "Supplier Quality"}, {"oandersson", "Body"},
};

/// The users who hold locks.
const char* const kLockers[] = {"bkeller", "egarcia", "jl\u00f3pez"};

const Weighted kProjects[] = {
    {"Falcon", 30}, {"Heron", 25}, {"Kestrel", 20}, {"Osprey", 15}, {"Swift", 10},
};

/// A modification age: minutes to years back.
std::int64_t ModificationAge(Random& random) {
  // One roll chooses the band: 6 percent minutes, 10 percent hours, 14 percent one to six days, 15
  // percent seven to 29 days, and 55 percent thirty days to about six years.
  int roll = static_cast<int>(random.Below(100));
  if (roll < 6) return random.Between(1, 59) * kMinute;
  // The added remainder is less than one unit, so the bands never overlap: 23 hours plus at most
  // 3599 seconds is still under a day.
  if (roll < 16) return random.Between(1, 23) * kHour + random.Below(kHour);
  if (roll < 30) return random.Between(1, 6) * kDay + random.Below(kDay);
  if (roll < 45) return random.Between(7, 29) * kDay + random.Below(kDay);
  return random.Between(30, 6 * 365) * kDay + random.Below(kDay);
}

/// One flat object as a single line: {"key": value, ...}.
std::string ObjectLine(const std::vector<std::pair<std::string, nlohmann::json>>& fields) {
  // The fields are joined by hand to keep the order in which they were added; a plain
  // nlohmann::json object would sort them by key. dump() supplies the quotes and escapes for keys
  // and values.
  std::string line = "{";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) line += ", ";
    line += nlohmann::json(fields[i].first).dump();
    line += ": ";
    line += fields[i].second.dump();
  }
  return line + "}";
}

// Draws a word and a number again until the name is new, so names are unique within a file. The
// loop ends only while free names remain: four digits give 9000 numbers per word, six digits give
// 900000.
std::string MakeName(Random& random, int digits, std::set<std::string>& taken) {
  std::int64_t low = digits == 4 ? 1000 : 100000;
  std::int64_t high = digits == 4 ? 9999 : 999999;
  for (;;) {
    std::string name = Pick(random, kPartWords);
    name += "-" + std::to_string(random.Between(low, high));
    if (taken.insert(name).second) return name;
  }
}

std::string Generate(int count, std::uint64_t seed) {
  Random random(seed);
  // The number range has to grow with the count, or MakeName would retry ever more often and
  // finally not return.
  const int digits = count <= 1000 ? 4 : 6;
  std::set<std::string> taken;
  std::vector<std::string> names;
  std::vector<std::string> lines;
  // Chosen before the loop so that exactly one index matches. The count must be at least 1, since
  // Below takes a remainder by it.
  const int future = static_cast<int>(random.Below(count));

  for (int i = 0; i < count; ++i) {
    std::vector<std::pair<std::string, nlohmann::json>> fields;
    std::string name = MakeName(random, digits, taken);
    // Kept in object order, because the selection below looks names up by index.
    names.push_back(name);
    fields.emplace_back("PLM_ExternalID", name);
    // A few objects lack one attribute or another.
    if (!random.Percent(2)) fields.emplace_back("V_version", Pick(random, kVersions));
    fields.emplace_back("V_discipline", Pick(random, kDisciplines));
    if (!random.Percent(3)) fields.emplace_back("V_maturity", Pick(random, kMaturities));
    // User and organisation come from the same row, so they agree; an object that lacks its user
    // still gets the organisation.
    const auto& [user, organization] = kUsers[random.Below(std::size(kUsers))];
    if (!random.Percent(1)) fields.emplace_back("V_user", user);
    fields.emplace_back("V_organization", organization);
    // Gives three cases: 7 percent carry a lock holder, 60 percent of the rest (about 56 percent
    // of all) an empty LOCKUSER, and about 37 percent no such field.
    if (random.Percent(7)) {
      fields.emplace_back("LOCKUSER", kLockers[random.Below(std::size(kLockers))]);
    } else if (random.Percent(60)) {
      fields.emplace_back("LOCKUSER", "");
    }
    // One object was modified "in the future": a clock set wrong on a client.
    std::int64_t modified =
        i == future ? kNow + 2 * kDay + 3 * kHour : kNow - ModificationAge(random);
    // Counted back from the modification by less than 730 days, so an object is never created
    // after it was modified.
    std::int64_t created = modified - random.Below(2 * 365) * kDay - random.Below(kDay);
    if (!random.Percent(2)) fields.emplace_back("C_created", created);
    // The object dated in the future must keep this field, or the case would vanish from the file.
    // The test short-circuits, so that object makes no draw here.
    if (i == future || !random.Percent(2)) fields.emplace_back("C_modified", modified);
    if (!random.Percent(10)) fields.emplace_back("V_project", Pick(random, kProjects));
    if (random.Percent(70)) {
      // This key and V_project must match the ones declared under custom_attributes below.
      fields.emplace_back("V_review", kNow - random.Below(400) * kDay - random.Below(kDay));
    }
    lines.push_back(ObjectLine(fields));
  }

  // Three distinct objects are selected (fewer when there are fewer).
  std::set<std::int64_t> picked;
  std::string selection;
  // The limit follows the count because a repeated pick is drawn again: with two objects, waiting
  // for three distinct ones would never end.
  while (static_cast<int>(picked.size()) < std::min(3, count)) {
    std::int64_t pick = random.Below(count);
    if (!picked.insert(pick).second) continue;
    if (!selection.empty()) selection += ", ";
    selection += nlohmann::json(names[pick]).dump();
  }

  std::string out = "{\n";
  out += "  \"description\": " +
         nlohmann::json("Generated by lumo-sample-gen --count " + std::to_string(count) +
                        " --seed " + std::to_string(seed))
             .dump() +
         ",\n";
  out += "  \"now\": " + std::to_string(kNow) + ",\n";
  out += "  \"title\": \"Search: chassis and powertrain parts\",\n";
  out += "  \"extension_class\": \"LUMDemoLegendExtension\",\n";
  out += "  \"custom_attributes\": [\n";
  out += "    " + ObjectLine({{"key", "V_project"}, {"label", "Project"}, {"kind", "value"},
                             {"quadrant", 3}}) + ",\n";
  out += "    " + ObjectLine({{"key", "V_review"}, {"label", "Design review"}, {"kind", "date"},
                             {"quadrant", 4}}) + "\n";
  out += "  ],\n";
  out += "  \"selection\": [" + selection + "],\n";
  out += "  \"objects\": [\n";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // JSON allows no comma after the last element.
    out += "    " + lines[i] + (i + 1 < lines.size() ? ",\n" : "\n");
  }
  out += "  ]\n}\n";
  return out;
}

// Accepts decimal digits only, so a sign or a space fails. Nineteen digits reach at most
// 9999999999999999999, which is below 2^64, so v cannot wrap before it is compared with max. The
// caller's value is written only on success.
bool ReadNumber(const std::string& text, std::uint64_t max, std::uint64_t& value) {
  if (text.empty() || text.size() > 19) return false;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (v > max) return false;
  value = v;
  return true;
}

// Returns 2 so that main can pass it on as the exit code, distinct from 1 for a failed write.
int Usage(const char* problem) {
  std::cerr << "lumo-sample-gen: " << problem << "\n"
            << "usage: lumo-sample-gen [--count N] [--seed S] [--out FILE]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t count = kDefaultCount;
  std::uint64_t seed = kDefaultSeed;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Acts as soon as it is reached, so a bad option standing before it is reported instead.
    if (arg == "--help") {
      std::cout << "usage: lumo-sample-gen [--count N] [--seed S] [--out FILE]\n"
                << "Writes a demo results file (to standard output without --out).\n"
                << "The defaults (--count 300 --seed 20240601) give data/sample.json.\n";
      return 0;
    }
    // Tested before the option's name, so an unknown option in last place is also reported as
    // lacking a value.
    if (i + 1 >= argc) return Usage(("option " + arg + " needs a value").c_str());
    std::string value = argv[++i];
    if (arg == "--count") {
      // Beyond a few million objects the part names would run out.
      if (!ReadNumber(value, 4000000, count) || count < 1) {
        return Usage("--count must be a number from 1 to 4000000");
      }
    } else if (arg == "--seed") {
      if (!ReadNumber(value, UINT64_MAX / 10, seed)) return Usage("--seed must be a number");
    } else if (arg == "--out") {
      out = value;
    } else {
      return Usage(("unknown option " + arg).c_str());
    }
  }
  std::string text = Generate(static_cast<int>(count), seed);
  // An empty value given to --out counts as no file.
  if (out.empty()) {
    std::cout << text;
    return std::cout.good() ? 0 : 1;
  }
  // Binary mode keeps line ends as written on platforms that would translate them.
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  file << text;
  // Closing flushes the buffered text, so the test below also catches an error that appears only
  // then, such as a full disk.
  file.close();
  if (!file) {
    std::cerr << "lumo-sample-gen: " << out << ": cannot write\n";
    return 1;
  }
  return 0;
}
