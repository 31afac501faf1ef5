#include "models/error_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace models {
namespace {

TEST(ErrorJson, CompactFormHasSortedKeys) {
  EXPECT_EQ(
      error_json("operation_failed", "Cannot read .env").dump(),
      R"({"error":{"code":"operation_failed","message":"Cannot read .env"},"schema_version":1})");
}

}  // namespace
}  // namespace models
