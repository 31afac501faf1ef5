#include "app/logging.h"

#include <gtest/gtest.h>

#include <string>

namespace app {
namespace {

using spdlog::level::level_enum;

TEST(LogFilter, ReadsLevelsAndTargets) {
  struct Case {
    std::string directives;
    level_enum level;
    std::unordered_map<std::string, level_enum> targets;
  };
  const Case cases[] = {
      {"", spdlog::level::warn, {}},
      {"debug", spdlog::level::debug, {}},
      {"INFO", spdlog::level::info, {}},
      {" trace ", spdlog::level::trace, {}},
      {"warning", spdlog::level::warn, {}},
      {"err", spdlog::level::err, {}},
      {"off", spdlog::level::off, {}},
      {"mtproto=trace", spdlog::level::warn, {{"mtproto", spdlog::level::trace}}},
      {"info, mtproto = debug,", spdlog::level::info, {{"mtproto", spdlog::level::debug}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directives);
    const auto filter = parse_log_filter(c.directives);
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->level, c.level);
    EXPECT_EQ(filter->targets, c.targets);
  }
}

TEST(LogFilter, AnyBadDirectiveSpoilsTheWhole) {
  for (const char* directives :
       {"verbose", "debug,loud", "=debug", "mtproto=", "a b=info", "mtproto=debug=trace"}) {
    SCOPED_TRACE(directives);
    EXPECT_FALSE(parse_log_filter(directives));
  }
}

}  // namespace
}  // namespace app
