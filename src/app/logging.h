#pragma once

#include <spdlog/common.h>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace app {

// Levels from the SPDLOG_LEVEL variable: a comma-separated list of directives, each
// a level ("debug") for every target or TARGET=LEVEL for one.
struct LogFilter {
  spdlog::level::level_enum level = spdlog::level::warn;
  std::unordered_map<std::string, spdlog::level::level_enum> targets;
};

// The filter the directives describe; absent when any directive does not parse.
std::optional<LogFilter> parse_log_filter(std::string_view directives);

enum class LogOutput {
  Stderr,  // one line per event on stderr, without colour
  None,    // nothing at all (the terminal UI owns the terminal)
};

// Installs the process-wide logger. Events below the level of SPDLOG_LEVEL are
// dropped; when it is absent or does not parse, warnings and errors are kept.
void setup_logging(LogOutput output);

}  // namespace app
