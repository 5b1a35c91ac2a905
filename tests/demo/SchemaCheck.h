// A check of JSON values against the demo's published schema, for the part
// of JSON Schema that the schema uses: type, required, properties,
// additionalProperties, items, minimum, maximum and "$ref" to "#/$defs/...".
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace lumotest {

class Schema {
 public:
  /// Reads the schema file; a keyword the check does not know fails the test
  /// that uses it, rather than being skipped.
  explicit Schema(const std::string& path);

  /// "" when `value` is a valid `$defs/<shape>`, else the first problem with
  /// its path ("bubble.groups[0].count: not an integer").
  std::string Check(const nlohmann::json& value, const std::string& shape) const;

 private:
  std::string CheckAt(const nlohmann::json& value, const nlohmann::json& rule,
                      const std::string& path) const;
  nlohmann::json _schema;
};

/// The demo's published schema, data/demo-json.schema.json of the sources.
Schema DemoSchema();

}  // namespace lumotest
