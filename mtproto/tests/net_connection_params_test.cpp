#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "mtproto/net/client.h"
#include "mtproto/net/connection_params.h"

namespace mtproto::net {
namespace {

TEST(LanguageOfLocale, TakesTheLanguagePartLowerCased) {
  const struct {
    const char* locale;
    std::optional<std::string> language;
  } cases[] = {
      {"de_DE.UTF-8", "de"},   {"en_US", "en"},       {"fr", "fr"},
      {"PT_br", "pt"},         {"sr@latin", "sr"},    {"ja.eucJP", "ja"},
      {"", std::nullopt},      {"C", std::nullopt},   {"C.UTF-8", std::nullopt},
      {"POSIX", std::nullopt}, {"_US", std::nullopt}, {"e1_X", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(language_of_locale(c.locale), c.language) << c.locale;
  }
}

class EnvironmentLanguage : public ::testing::Test {
 protected:
  void SetUp() override {
    save("LC_ALL", lc_all_);
    save("LANG", lang_);
  }
  void TearDown() override {
    restore("LC_ALL", lc_all_);
    restore("LANG", lang_);
  }

 private:
  static void save(const char* name, std::optional<std::string>& slot) {
    if (const char* value = std::getenv(name)) slot = value;
  }
  static void restore(const char* name, const std::optional<std::string>& slot) {
    if (slot) {
      setenv(name, slot->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  std::optional<std::string> lc_all_;
  std::optional<std::string> lang_;
};

TEST_F(EnvironmentLanguage, LcAllWinsOverLang) {
  setenv("LC_ALL", "it_IT.UTF-8", 1);
  setenv("LANG", "de_DE.UTF-8", 1);
  EXPECT_EQ(default_language_code(), "it");
}

TEST_F(EnvironmentLanguage, LangWhenLcAllGivesNothing) {
  setenv("LC_ALL", "C", 1);
  setenv("LANG", "de_DE.UTF-8", 1);
  EXPECT_EQ(default_language_code(), "de");
}

TEST_F(EnvironmentLanguage, EnglishWhenNeitherIsSet) {
  unsetenv("LC_ALL");
  unsetenv("LANG");
  EXPECT_EQ(default_language_code(), "en");
}

TEST(ConnectionParams, DefaultsFillTheSystemFields) {
  const auto params = ConnectionParams::with_defaults(42, "vintorak CLI / MCP", "0.1.0");
  EXPECT_EQ(params.api_id, 42);
  EXPECT_EQ(params.device_model, "vintorak CLI / MCP");
  EXPECT_EQ(params.app_version, "0.1.0");
  EXPECT_FALSE(params.system_version.empty());
  EXPECT_FALSE(params.lang_code.empty());
  EXPECT_EQ(params.lang_code, params.system_lang_code);
}

}  // namespace
}  // namespace mtproto::net
