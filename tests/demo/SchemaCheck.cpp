/*
 * Walks a JSON value and a rule of the schema side by side and returns the first problem as text,
 * or an empty string when there is none. The constructor loads the schema without throwing, so a
 * file that cannot be read or parsed shows up as the answer of a later Check. Check finds the
 * named shape under "$defs" and hands it to CheckAt, which calls itself for references, object
 * fields and array items, extending the path as it goes down.
 */
#include "tests/demo/SchemaCheck.h"

#include <fstream>
#include <set>

namespace lumotest {

using nlohmann::json;

namespace {

bool HasType(const json& value, const std::string& type) {
  if (type == "object") return value.is_object();
  if (type == "array") return value.is_array();
  if (type == "string") return value.is_string();
  // Goes by how the number was parsed: 3 is an integer, 3.0 is a float and fails here, though both
  // are a "number".
  if (type == "integer") return value.is_number_integer();
  if (type == "number") return value.is_number();
  if (type == "boolean") return value.is_boolean();
  if (type == "null") return value.is_null();
  return false;
}

}  // namespace

Schema::Schema(const std::string& path) {
  std::ifstream file(path);
  _schema = json::parse(file, nullptr, false);
}

Schema DemoSchema() {
  return Schema(std::string(LUMO_SOURCE_DIR) + "/data/demo-json.schema.json");
}

std::string Schema::Check(const json& value, const std::string& shape) const {
  if (_schema.is_discarded() || !_schema.contains("$defs")) return "the schema cannot be read";
  auto rule = _schema["$defs"].find(shape);
  if (rule == _schema["$defs"].end()) return "the schema has no shape " + shape;
  return CheckAt(value, *rule, shape);
}

std::string Schema::CheckAt(const json& value, const json& rule, const std::string& path) const {
  // Looked at in the rules the value reaches, before the value itself, so a rule with "enum" gives
  // a problem whatever the value is.
  static const std::set<std::string> known = {"type",  "required", "properties",
                                              "items", "minimum",  "maximum",
                                              "$ref",  "additionalProperties"};
  for (const auto& [keyword, unused] : rule.items()) {
    (void)unused;
    if (!known.count(keyword)) return path + ": the check does not know \"" + keyword + "\"";
  }
  if (auto ref = rule.find("$ref"); ref != rule.end()) {
    const std::string target = ref->get<std::string>();
    const std::string prefix = "#/$defs/";
    if (target.rfind(prefix, 0) != 0 || !_schema["$defs"].contains(target.substr(prefix.size()))) {
      return path + ": unknown reference " + target;
    }
    // The referenced shape takes the place of this rule under the same path: "#/$defs/group" goes
    // on with the rule "group".
    return CheckAt(value, _schema["$defs"][target.substr(prefix.size())], path);
  }
  if (auto type = rule.find("type"); type != rule.end()) {
    bool any = false;
    // A single type name is wrapped in an array, so "string" and ["string", "null"] take the same
    // loop; one match is enough.
    for (const json& t : type->is_array() ? *type : json::array({*type})) {
      any = any || HasType(value, t.get<std::string>());
    }
    if (!any) return path + ": not of type " + type->dump();
  }
  // Both bounds are inclusive: with a maximum of 4, 4 passes and 4.5 does not.
  if (value.is_number()) {
    if (rule.contains("minimum") && value.get<double>() < rule["minimum"].get<double>()) {
      return path + ": below " + rule["minimum"].dump();
    }
    if (rule.contains("maximum") && value.get<double>() > rule["maximum"].get<double>()) {
      return path + ": above " + rule["maximum"].dump();
    }
  }
  if (value.is_object()) {
    for (const json& field : rule.value("required", json::array())) {
      if (!value.contains(field.get<std::string>())) {
        return path + ": no field " + field.get<std::string>();
      }
    }
    const json properties = rule.value("properties", json::object());
    for (const auto& [key, item] : value.items()) {
      const std::string at = path + "." + key;
      std::string problem;
      if (properties.contains(key)) {
        problem = CheckAt(item, properties[key], at);
      } else if (rule.contains("additionalProperties") && rule["additionalProperties"].is_object()) {
        problem = CheckAt(item, rule["additionalProperties"], at);
      }
      if (!problem.empty()) return problem;
    }
  }
  if (value.is_array() && rule.contains("items")) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      std::string problem = CheckAt(value[i], rule["items"], path + "[" + std::to_string(i) + "]");
      if (!problem.empty()) return problem;
    }
  }
  return "";
}

}  // namespace lumotest
