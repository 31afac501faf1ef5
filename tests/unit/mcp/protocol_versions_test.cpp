#include <gtest/gtest.h>

#include <string>

#include "mcp/protocol/rpc_error.h"
#include "mcp/protocol/versions.h"

namespace mcp::protocol {
namespace {

using nlohmann::json;

TEST(ProtocolVersions, HandshakeAnswersAKnownHandshakeRevisionWithItselfAndAnyOtherWithTheNewest) {
  const std::pair<std::string, std::string> cases[] = {
      {"2024-11-05", "2024-11-05"}, {"2025-03-26", "2025-03-26"}, {"2025-06-18", "2025-06-18"},
      {"2025-11-25", "2025-11-25"}, {"2026-07-28", "2025-11-25"}, {"2024-10-07", "2025-11-25"},
      {"2099-01-01", "2025-11-25"}, {"", "2025-11-25"},
  };
  for (const auto& [requested, answered] : cases) {
    EXPECT_EQ(negotiate_handshake_version(requested), answered) << requested;
  }
}

TEST(ProtocolVersions, DeclaredVersionComesFromParamsMeta) {
  EXPECT_EQ(declared_version(json()), std::nullopt);
  EXPECT_EQ(declared_version(json{{"_meta", {{"progressToken", 1}}}}), std::nullopt);
  EXPECT_EQ(declared_version(json{{"_meta", 1}}), std::nullopt);
  EXPECT_EQ(declared_version(
                json{{"_meta", {{"io.modelcontextprotocol/protocolVersion", "2026-07-28"}}}}),
            "2026-07-28");
  try {
    declared_version(json{{"_meta", {{"io.modelcontextprotocol/protocolVersion", 20260728}}}});
    FAIL() << "a version that is not a string was taken";
  } catch (const RpcError& error) {
    EXPECT_EQ(error.code(), rpc_code::kInvalidParams);
  }
}

TEST(ProtocolVersions, OnlyTheStatelessRevisionIsServedWithoutHandshake) {
  EXPECT_NO_THROW(require_stateless_version("2026-07-28"));
  for (const std::string version : {"2025-11-25", "2026-07-29", "latest"}) {
    try {
      require_stateless_version(version);
      FAIL() << version;
    } catch (const RpcError& error) {
      EXPECT_EQ(error.code(), -32022);
      EXPECT_EQ(error.data(),
                json({{"supported",
                       {"2026-07-28", "2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"}},
                      {"requested", version}}));
    }
  }
}

TEST(ProtocolVersions, StatelessResultsCarryTheirTypeCacheHintsAndServerIdentity) {
  const ServerInfo info{"srv", "9.9", "", json::object()};
  const json identity = {
      {"io.modelcontextprotocol/serverInfo", {{"name", "srv"}, {"version", "9.9"}}}};
  EXPECT_EQ(stateless_result("tools/list", json{{"tools", json::array()}}, info),
            json({{"tools", json::array()},
                  {"resultType", "complete"},
                  {"ttlMs", 0},
                  {"cacheScope", "private"},
                  {"_meta", identity}}));
  EXPECT_EQ(stateless_result("tools/call", json{{"content", json::array()}}, info),
            json({{"content", json::array()}, {"resultType", "complete"}, {"_meta", identity}}));
}

}  // namespace
}  // namespace mcp::protocol
