#include "app/logging.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <utility>

#include "mtproto/utf8.h"
#include "text/trim.h"

namespace app {

namespace {

constexpr const char* kTarget = "vintorak";

std::string_view trimmed(std::string_view part) { return text::trim_ascii(part, " \t"); }

std::optional<spdlog::level::level_enum> level_named(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static const std::pair<const char*, spdlog::level::level_enum> kLevels[] = {
      {"trace", spdlog::level::trace},  {"debug", spdlog::level::debug},
      {"info", spdlog::level::info},    {"warn", spdlog::level::warn},
      {"warning", spdlog::level::warn}, {"error", spdlog::level::err},
      {"err", spdlog::level::err},      {"critical", spdlog::level::critical},
      {"off", spdlog::level::off},
  };
  for (const auto& [known, level] : kLevels) {
    if (lower == known) return level;
  }
  return std::nullopt;
}

bool is_target_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '-' || c == ':' || c == '.';
  });
}

LogFilter filter_from_environment() {
  const char* value = std::getenv("SPDLOG_LEVEL");
  if (value == nullptr || !mtproto::utf8::is_valid(value)) return LogFilter{};
  return parse_log_filter(value).value_or(LogFilter{});
}

}  // namespace

std::optional<LogFilter> parse_log_filter(std::string_view directives) {
  LogFilter filter;
  while (true) {
    const std::size_t comma = directives.find(',');
    const std::string_view directive = trimmed(directives.substr(0, comma));
    if (!directive.empty()) {
      const std::size_t equals = directive.find('=');
      const auto level = level_named(
          trimmed(equals == std::string_view::npos ? directive : directive.substr(equals + 1)));
      if (!level) return std::nullopt;
      if (equals == std::string_view::npos) {
        filter.level = *level;
      } else {
        const std::string_view target = trimmed(directive.substr(0, equals));
        if (!is_target_name(target)) return std::nullopt;
        filter.targets[std::string(target)] = *level;
      }
    }
    if (comma == std::string_view::npos) break;
    directives.remove_prefix(comma + 1);
  }
  return filter;
}

void setup_logging(LogOutput output) {
  // The library's own default logger writes to stdout, which belongs to the JSON
  // results: it is always replaced.
  if (output == LogOutput::None) {
    auto silent = std::make_shared<spdlog::logger>(kTarget);
    silent->set_level(spdlog::level::off);
    spdlog::set_default_logger(std::move(silent));
    spdlog::set_level(spdlog::level::off);
    return;
  }
  auto sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
  auto logger = std::make_shared<spdlog::logger>(kTarget, std::move(sink));
  logger->set_formatter(std::make_unique<spdlog::pattern_formatter>(
      "%Y-%m-%dT%H:%M:%S.%fZ %l %n: %v", spdlog::pattern_time_type::utc));
  spdlog::set_default_logger(std::move(logger));
  LogFilter filter = filter_from_environment();
  spdlog::details::registry::instance().set_levels(std::move(filter.targets), &filter.level);
}

}  // namespace app
