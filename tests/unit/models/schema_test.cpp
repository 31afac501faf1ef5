#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "models/chat_records.h"
#include "models/downloaded_media.h"
#include "models/json_schema.h"
#include "models/message_records.h"

namespace models {

// Golden documents written by hand from the published contract of each record.
nlohmann::json load_golden_schema(const std::string& name) {
  const std::string path =
      std::string(VINTORAK_SOURCE_DIR) + "/tests/unit/models/golden/" + name + ".schema.json";
  std::ifstream file(path);
  EXPECT_TRUE(file) << path;
  std::stringstream text;
  text << file.rdbuf();
  return nlohmann::json::parse(text.str());
}

namespace {

TEST(ResultSchemas, RootDocumentsMatchGoldenFiles) {
  EXPECT_EQ(root_schema<ChatPage>(), load_golden_schema("ChatPage"));
  EXPECT_EQ(root_schema<MessagePage>(), load_golden_schema("MessagePage"));
  EXPECT_EQ(root_schema<DownloadedMedia>(), load_golden_schema("DownloadedMedia"));
}

// Every document comes from a fresh generator, so `$defs` holds only what its record reaches.
TEST(ResultSchemas, DefinitionsHoldOnlyReachedRecords) {
  EXPECT_FALSE(root_schema<DownloadedMedia>().contains("$defs"));
  EXPECT_EQ(root_schema<ChatPage>()["$defs"].size(), 1u);
  SchemaGenerator shared;
  root_schema<MessagePage>(shared);
  EXPECT_EQ(root_schema<ChatPage>(shared)["$defs"].size(), 5u);
}

TEST(ResultSchemas, NestedRecordsHaveNoTitleOrDialect) {
  const auto defs = root_schema<MessagePage>()["$defs"];
  for (const auto& [name, definition] : defs.items()) {
    EXPECT_FALSE(definition.contains("title")) << name;
    EXPECT_FALSE(definition.contains("$schema")) << name;
  }
}

}  // namespace
}  // namespace models
