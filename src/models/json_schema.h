#pragma once

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace models {

// Which side of the JSON a schema describes. Our documents describe what the decoders accept
// (fields that may be missing are not required); `serialize` lists every property as required.
enum class SchemaContract { Deserialize, Serialize };

inline constexpr std::string_view kJsonSchemaDialect =
    "https://json-schema.org/draft/2020-12/schema";

// Collects the definitions of nested records for one schema document. Nested records are never
// inlined: each is defined once under `$defs` by its schema name and referenced by `$ref`.
class SchemaGenerator {
 public:
  explicit SchemaGenerator(SchemaContract contract = SchemaContract::Deserialize)
      : contract_(contract) {}

  SchemaContract contract() const { return contract_; }

  // A `$ref` to `Record`'s entry under `$defs`, defining the entry on first use.
  template <class Record>
  nlohmann::json reference() {
    const std::string name(Record::schema_name);
    if (!definitions_.contains(name)) {
      definitions_[name] = nullptr;  // claims the name first, so a record that reaches itself stops
      definitions_[name] = Record::json_schema(*this);
    }
    return {{"$ref", "#/$defs/" + name}};
  }

  // The definitions collected so far (an object, empty when nothing was referenced).
  const nlohmann::json& definitions() const { return definitions_; }

 private:
  SchemaContract contract_;
  nlohmann::json definitions_ = nlohmann::json::object();
};

// The root document of `Record` built by `generator`: its own schema with `title` (the schema
// name, unless it has one), `$schema` (JSON Schema 2020-12) and `$defs` when anything was nested.
template <class Record>
nlohmann::json root_schema(SchemaGenerator& generator) {
  nlohmann::json document = Record::json_schema(generator);
  if (!document.contains("title")) document["title"] = std::string(Record::schema_name);
  document["$schema"] = std::string(kJsonSchemaDialect);
  if (!generator.definitions().empty()) document["$defs"] = generator.definitions();
  return document;
}

// The root document of `Record` from a fresh generator with the decoding contract.
template <class Record>
nlohmann::json root_schema() {
  SchemaGenerator generator;
  return root_schema<Record>(generator);
}

// Subschemas of the field types shared by the records.
namespace schema {

nlohmann::json string();
nlohmann::json boolean();
nlohmann::json int32();
nlohmann::json uint32();
nlohmann::json uint64();
nlohmann::json usize();
nlohmann::json float64();
// A scalar subschema that also admits null: its `type` becomes [type, "null"].
nlohmann::json nullable(nlohmann::json scalar);
// An optional nested record: `anyOf` its reference and the null schema.
nlohmann::json optional_record(nlohmann::json reference);
nlohmann::json array_of(nlohmann::json items);
nlohmann::json described(nlohmann::json subschema, std::string_view description);

// Builds an object schema; properties and the `required` list keep the order they are added in.
class ObjectSchema {
 public:
  enum class Presence { Required, Optional };

  ObjectSchema& property(std::string_view name, nlohmann::json subschema, Presence presence);
  ObjectSchema& refuse_unknown_keys();
  // `required` is written only when it names at least one property.
  nlohmann::json build() const;

 private:
  nlohmann::json properties_ = nlohmann::json::object();
  std::vector<std::string> required_;
  bool refuse_unknown_keys_ = false;
};

}  // namespace schema
}  // namespace models
