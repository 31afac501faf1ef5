#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "mcp/protocol/handler.h"

// The two eras of the protocol on one stream. Older revisions open a session with an
// `initialize` handshake; the stateless revision carries its version in every request's
// `params._meta` and needs no handshake.
namespace mcp::protocol {

inline constexpr std::string_view kStatelessVersion = "2026-07-28";
inline constexpr std::string_view kNewestHandshakeVersion = "2025-11-25";

// Every revision served, newest first.
inline constexpr std::array<std::string_view, 5> kSupportedVersions = {
    kStatelessVersion, kNewestHandshakeVersion, "2025-06-18", "2025-03-26", "2024-11-05"};

inline constexpr std::string_view kProtocolVersionKey = "io.modelcontextprotocol/protocolVersion";
inline constexpr std::string_view kServerInfoKey = "io.modelcontextprotocol/serverInfo";

// The revision an `initialize` settles on: the requested one when it has a handshake, else the
// newest that has (the stateless revision has none).
std::string negotiate_handshake_version(std::string_view requested);

// The revision a request declares in `params._meta`, if it declares one. Throws RpcError
// (invalid params) for a declaration that is not a string.
std::optional<std::string> declared_version(const nlohmann::json& params);

// Throws the unsupported-version error, which lists the supported revisions, unless `version`
// is the stateless revision.
void require_stateless_version(const std::string& version);

// The `initialize` result.
nlohmann::json initialize_result(const ServerInfo& info, std::string version);

// The `server/discover` result, before stateless_result completes it.
nlohmann::json discover_result(const ServerInfo& info);

// A result as the stateless revision sends it: with `resultType`, with the cache hints that
// listing and discovery results must carry, and with the server's identity in `_meta`.
nlohmann::json stateless_result(std::string_view method, nlohmann::json result,
                                const ServerInfo& info);

}  // namespace mcp::protocol
