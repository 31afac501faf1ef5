#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace mcp {

// The four behaviour hints every tool announces, all four always set.
struct ToolHints {
  bool read_only = false;
  bool destructive = false;
  bool idempotent = false;
  bool open_world = false;
};

// One tool as peers see it in `tools/list`. The schema documents are built once and shared.
struct Tool {
  std::string name;
  std::string description;
  std::shared_ptr<const nlohmann::json> input_schema;
  std::shared_ptr<const nlohmann::json> output_schema;
  ToolHints hints;

  // The tool object of `tools/list`: no title, icons or `_meta`.
  nlohmann::json to_json() const;
};

// The four tools of the program, in the order peers list them.
std::vector<Tool> build_catalogue();

// The guidance the server hands every peer with its identity.
extern const std::string_view kInstructions;

}  // namespace mcp
