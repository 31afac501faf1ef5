#include "mcp/protocol/versions.h"

#include <algorithm>
#include <utility>

#include "mcp/protocol/rpc_error.h"

namespace mcp::protocol {

namespace {

using nlohmann::json;

json implementation(const ServerInfo& info) {
  return json{{"name", info.name}, {"version", info.version}};
}

json supported_versions() {
  json versions = json::array();
  for (const std::string_view version : kSupportedVersions) versions.push_back(version);
  return versions;
}

}  // namespace

std::string negotiate_handshake_version(std::string_view requested) {
  const bool has_handshake = requested != kStatelessVersion &&
                             std::find(kSupportedVersions.begin(), kSupportedVersions.end(),
                                       requested) != kSupportedVersions.end();
  return std::string(has_handshake ? requested : kNewestHandshakeVersion);
}

std::optional<std::string> declared_version(const json& params) {
  if (!params.is_object()) return std::nullopt;
  const auto meta = params.find("_meta");
  if (meta == params.end() || !meta->is_object()) return std::nullopt;
  const auto version = meta->find(kProtocolVersionKey);
  if (version == meta->end()) return std::nullopt;
  if (!version->is_string()) {
    throw RpcError(rpc_code::kInvalidParams,
                   "Invalid params: " + std::string(kProtocolVersionKey) + " must be a string");
  }
  return version->get<std::string>();
}

void require_stateless_version(const std::string& version) {
  if (version == kStatelessVersion) return;
  throw RpcError(rpc_code::kUnsupportedProtocolVersion, "Unsupported protocol version",
                 json{{"supported", supported_versions()}, {"requested", version}});
}

json initialize_result(const ServerInfo& info, std::string version) {
  return json{{"protocolVersion", std::move(version)},
              {"capabilities", info.capabilities},
              {"serverInfo", implementation(info)},
              {"instructions", info.instructions}};
}

json discover_result(const ServerInfo& info) {
  return json{{"supportedVersions", supported_versions()},
              {"capabilities", info.capabilities},
              {"instructions", info.instructions}};
}

json stateless_result(std::string_view method, json result, const ServerInfo& info) {
  result["resultType"] = "complete";
  // Nothing here is worth caching across calls: ask for a fresh copy each time.
  if (method == "tools/list" || method == "server/discover") {
    result["ttlMs"] = 0;
    result["cacheScope"] = "private";
  }
  result["_meta"][kServerInfoKey] = implementation(info);
  return result;
}

}  // namespace mcp::protocol
