#pragma once

#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace models {
class SchemaGenerator;
}

namespace auth {

// Whether the data directory holds a signed-in Telegram session, and for which account.
// Not signed in: `authorized` false and `session_file` only. Signed in: everything but
// `username`, which is there when the account has one.
struct LoginStatus {
  static constexpr std::string_view schema_name = "LoginStatus";

  bool authorized = false;
  std::optional<std::string> user_id{};   // decimal text, so JavaScript never rounds it
  std::optional<std::string> name{};      // first name, then a space and the last name if any
  std::optional<std::string> username{};  // without a leading at sign
  std::filesystem::path session_file{};   // whether or not the file exists

  // The not-signed-in record of a session file.
  static LoginStatus signed_out(std::filesystem::path session_file);

  // The JSON object, absent fields left out (not null), no `schema_version`. Throws
  // mtproto::Error when the session path is not valid UTF-8.
  nlohmann::json serialize() const;
  static nlohmann::json json_schema(models::SchemaGenerator& generator);

  bool operator==(const LoginStatus&) const = default;
};

// Throws mtproto::Error "path contains invalid UTF-8 characters" unless `path` is text: every
// LoginStatus carries the session file's path, so commands check it before they ask Telegram.
void require_text_path(const std::filesystem::path& path);

// Lets `nlohmann::json(status)` build the same object as `serialize`.
void to_json(nlohmann::json& json, const LoginStatus& status);

// The display name of an account: the first name, followed by one space and the last name when
// the last name is not empty. An account with only a last name gets a leading space.
std::string display_name(std::string_view first_name, std::string_view last_name);

}  // namespace auth
