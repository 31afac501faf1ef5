#include "auth/login_status.h"

#include <gtest/gtest.h>

#include <string>

#include "models/json_schema.h"
#include "mtproto/error.h"

namespace auth {
namespace {

LoginStatus signed_in(std::optional<std::string> username) {
  LoginStatus status;
  status.authorized = true;
  status.user_id = "1099511627775";
  status.name = display_name("Ada", "Lovelace");
  status.username = std::move(username);
  status.session_file = "/data/vintorak/telegram.session";
  return status;
}

TEST(LoginStatus, JsonLeavesAbsentFieldsOutWithSortedKeys) {
  const struct {
    LoginStatus status;
    std::string json;
  } cases[] = {
      {LoginStatus::signed_out("/data/vintorak/telegram.session"),
       R"({"authorized":false,"session_file":"/data/vintorak/telegram.session"})"},
      {signed_in("ada"),
       R"({"authorized":true,"name":"Ada Lovelace","session_file":"/data/vintorak/)"
       R"(telegram.session","user_id":"1099511627775","username":"ada"})"},
      {signed_in(std::nullopt),
       R"({"authorized":true,"name":"Ada Lovelace","session_file":"/data/vintorak/)"
       R"(telegram.session","user_id":"1099511627775"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.status.serialize().dump(), c.json);
    EXPECT_EQ(nlohmann::json(c.status).dump(), c.json);
  }
}

TEST(LoginStatus, PathThatIsNotUtf8FailsTheConversion) {
  const LoginStatus status = LoginStatus::signed_out("/data/\xff/telegram.session");
  for (const auto& convert : {+[](const LoginStatus& s) { return s.serialize(); },
                              +[](const LoginStatus& s) { return nlohmann::json(s); }}) {
    try {
      convert(status);
      ADD_FAILURE() << "converted";
    } catch (const mtproto::Error& error) {
      EXPECT_EQ(error.joined(), "path contains invalid UTF-8 characters");
    }
  }
}

TEST(LoginStatus, SchemaHasNullableOptionalsAndNoDescriptions) {
  models::SchemaGenerator generator;
  EXPECT_EQ(LoginStatus::json_schema(generator), nlohmann::json::parse(R"({
    "type": "object",
    "properties": {
      "authorized": {"type": "boolean"},
      "user_id": {"type": ["string", "null"]},
      "name": {"type": ["string", "null"]},
      "username": {"type": ["string", "null"]},
      "session_file": {"type": "string"}
    },
    "required": ["authorized", "session_file"]
  })"));
  EXPECT_TRUE(generator.definitions().empty());
}

TEST(DisplayName, LastNameOnlyWhenPresent) {
  EXPECT_EQ(display_name("Ada", "Lovelace"), "Ada Lovelace");
  EXPECT_EQ(display_name("Ada", ""), "Ada");
  EXPECT_EQ(display_name("", "Lovelace"), " Lovelace");
  EXPECT_EQ(display_name("", ""), "");
}

}  // namespace
}  // namespace auth
