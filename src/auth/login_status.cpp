#include "auth/login_status.h"

#include <utility>

#include "models/json_schema.h"
#include "models/json_values.h"
#include "mtproto/error.h"
#include "mtproto/utf8.h"

namespace auth {

using models::schema::ObjectSchema;
using Presence = ObjectSchema::Presence;

LoginStatus LoginStatus::signed_out(std::filesystem::path session_file) {
  LoginStatus status;
  status.session_file = std::move(session_file);
  return status;
}

void require_text_path(const std::filesystem::path& path) {
  if (!mtproto::utf8::is_valid(path.native())) {
    throw mtproto::Error("path contains invalid UTF-8 characters");
  }
}

nlohmann::json LoginStatus::serialize() const {
  require_text_path(session_file);
  nlohmann::json object = {{"authorized", authorized}, {"session_file", session_file.native()}};
  if (user_id) object["user_id"] = models::json_values::text(*user_id);
  if (name) object["name"] = models::json_values::text(*name);
  if (username) object["username"] = models::json_values::text(*username);
  return object;
}

nlohmann::json LoginStatus::json_schema(models::SchemaGenerator&) {
  namespace schema = models::schema;
  return ObjectSchema()
      .property("authorized", schema::boolean(), Presence::Required)
      .property("user_id", schema::nullable(schema::string()), Presence::Optional)
      .property("name", schema::nullable(schema::string()), Presence::Optional)
      .property("username", schema::nullable(schema::string()), Presence::Optional)
      .property("session_file", schema::string(), Presence::Required)
      .build();
}

void to_json(nlohmann::json& json, const LoginStatus& status) { json = status.serialize(); }

std::string display_name(std::string_view first_name, std::string_view last_name) {
  std::string name(first_name);
  if (!last_name.empty()) {
    name += ' ';
    name += last_name;
  }
  return name;
}

}  // namespace auth
