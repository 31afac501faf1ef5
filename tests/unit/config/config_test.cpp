#include "config/config.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>

#include "mtproto/error.h"
#include "support/temp_dir.h"

namespace config {
namespace {

constexpr const char* kHash = "0123456789abcdefABCDEF0123456789";

// A process that does not exist: its variables, directories and `.env` are given.
class FakeProcess {
 public:
  std::map<std::string, std::string> variables;
  std::filesystem::path cwd = "/work/here";
  std::optional<std::string> account_home = "/home/account";
  bool cwd_gone = false;
  test_support::TempDir dir;

  void write_dotenv(const std::string& text) { std::ofstream(dir / ".env") << text; }

  Sources sources() const {
    Sources sources;
    sources.variable = [this](const std::string& name) -> std::optional<std::string> {
      const auto found = variables.find(name);
      if (found == variables.end()) return std::nullopt;
      return found->second;
    };
    sources.current_dir = [this] {
      if (cwd_gone) {
        throw std::filesystem::filesystem_error(
            "getcwd", std::make_error_code(std::errc::no_such_file_or_directory));
      }
      return cwd;
    };
    sources.account_home = [this] { return account_home; };
    sources.dotenv = dir / ".env";
    return sources;
  }

  Config load(std::optional<std::filesystem::path> data_dir = std::nullopt) const {
    return Config::from_sources(data_dir, sources());
  }

  std::string load_error(std::optional<std::filesystem::path> data_dir = std::nullopt) const {
    try {
      load(data_dir);
    } catch (const mtproto::Error& error) {
      return error.joined();
    }
    return "loaded";
  }
};

std::string credentials_error(const Config& config) {
  try {
    config.credentials();
  } catch (const mtproto::Error& error) {
    return error.joined();
  }
  return "accepted";
}

Config with_settings(std::map<std::string, std::string> env) {
  Config config;
  config.data_dir = "/d";
  config.env = std::move(env);
  return config;
}

TEST(ConfigLoad, NothingSetGivesTheDefaultDirectoryAndNoCredentials) {
  FakeProcess process;
  process.variables["HOME"] = "/home/me";
  const Config config = process.load();
  EXPECT_EQ(config.data_dir, "/home/me/Library/Application Support/vintorak");
  EXPECT_TRUE(config.env.empty());
  EXPECT_EQ(credentials_error(config),
            "Set TELEGRAM_API_ID and TELEGRAM_API_HASH in the environment or .env, then run "
            "`vintorak login`");
}

TEST(ConfigLoad, EnvironmentWinsOverDotenvForKnownKeysOnly) {
  FakeProcess process;
  process.write_dotenv("TELEGRAM_API_ID=1\nTELEGRAM_API_HASH=" + std::string(kHash) +
                       "\nOTHER=x\nPATH=/evil\n");
  process.variables = {{"TELEGRAM_API_ID", "2"}, {"HOME", "/h"}, {"OTHER", "y"}};
  const Config config = process.load();
  EXPECT_EQ(config.env, (std::map<std::string, std::string>{{"TELEGRAM_API_ID", "2"},
                                                            {"TELEGRAM_API_HASH", kHash}}));
  EXPECT_EQ(config.credentials().api_id, 2);
}

TEST(ConfigLoad, EmptyEnvironmentValueReplacesDotenv) {
  FakeProcess process;
  process.write_dotenv("TELEGRAM_API_ID=5\nTELEGRAM_API_HASH=" + std::string(kHash));
  process.variables = {{"TELEGRAM_API_ID", ""}, {"HOME", "/h"}};
  EXPECT_EQ(credentials_error(process.load()),
            "TELEGRAM_API_ID must be a positive integer: cannot parse integer from empty string");
}

TEST(ConfigLoad, EnvironmentValueThatIsNotTextIsIgnored) {
  FakeProcess process;
  process.write_dotenv("VINTORAK_DATA_DIR=/from-file");
  process.variables = {{"VINTORAK_DATA_DIR", "/bad\xff"}};
  EXPECT_EQ(process.load().data_dir, "/from-file");
}

TEST(ConfigLoad, DotenvFailures) {
  FakeProcess process;
  process.variables = {{"TELEGRAM_API_ID", "1"}, {"TELEGRAM_API_HASH", kHash}, {"HOME", "/h"}};
  process.write_dotenv("TELEGRAM_API_ID=1\nthis line is wrong\n");
  EXPECT_EQ(process.load_error(), "Cannot parse .env; check KEY=VALUE syntax");

  process.write_dotenv("OTHER=1\nUNKNOWN=2\n");
  EXPECT_EQ(process.load().env.size(), 2u);  // the two from the environment

  // An `.env` that exists but cannot be opened (a link to itself cannot, even for root).
  std::filesystem::remove(process.dir / ".env");
  std::filesystem::create_symlink(".env", process.dir / ".env");
  EXPECT_EQ(process.load_error(), "Cannot read .env: Too many levels of symbolic links");

  // A directory opens but does not read.
  std::filesystem::remove(process.dir / ".env");
  std::filesystem::create_directory(process.dir / ".env");
  EXPECT_EQ(process.load_error(), "Cannot parse .env; check KEY=VALUE syntax");
}

TEST(ConfigLoad, ChoosesTheDataDirectory) {
  FakeProcess process;
  process.cwd = "/tmp/x";
  process.variables = {{"VINTORAK_DATA_DIR", "data"}, {"HOME", "/h"}};
  EXPECT_EQ(process.load().data_dir, "/tmp/x/data");
  EXPECT_EQ(process.load(std::filesystem::path("/opt/d")).data_dir, "/opt/d");
  EXPECT_EQ(process.load(std::filesystem::path("rel/../d")).data_dir, "/tmp/x/rel/../d");
  EXPECT_EQ(process.load(std::filesystem::path("//a//b/")).data_dir, "//a//b/");

  process.variables = {{"HOME", "relative-home"}};
  EXPECT_EQ(process.load().data_dir, "/tmp/x/relative-home/Library/Application Support/vintorak");

  process.write_dotenv("VINTORAK_DATA_DIR=/from-file");
  EXPECT_EQ(process.load().data_dir, "/from-file");
}

TEST(ConfigLoad, HomeFallsBackToTheUserDatabase) {
  FakeProcess process;
  process.variables = {{"HOME", ""}};
  EXPECT_EQ(process.load().data_dir, "/home/account/Library/Application Support/vintorak");
  process.variables.clear();
  EXPECT_EQ(process.load().data_dir, "/home/account/Library/Application Support/vintorak");
  process.account_home = "";
  EXPECT_EQ(process.load_error(), "Cannot locate a data directory; pass --data-dir");
  process.account_home.reset();
  EXPECT_EQ(process.load_error(), "Cannot locate a data directory; pass --data-dir");
  EXPECT_EQ(process.load(std::filesystem::path("/given")).data_dir, "/given");
}

TEST(ConfigLoad, EmptyOrUnresolvableDataDirectory) {
  FakeProcess process;
  EXPECT_EQ(process.load_error(std::filesystem::path("")), "Data directory must not be empty");
  process.variables = {{"VINTORAK_DATA_DIR", ""}};
  EXPECT_EQ(process.load_error(), "Data directory must not be empty");
  process.variables = {{"VINTORAK_DATA_DIR", "data"}};
  process.cwd_gone = true;
  EXPECT_EQ(process.load_error(), "Cannot resolve the data directory: No such file or directory");
  EXPECT_EQ(process.load(std::filesystem::path("/abs")).data_dir, "/abs");
}

TEST(ConfigCredentials, ChecksInOrder) {
  EXPECT_EQ(credentials_error(with_settings({{"TELEGRAM_API_HASH", kHash}})),
            "Set TELEGRAM_API_ID and TELEGRAM_API_HASH in the environment or .env, then run "
            "`vintorak login`");
  EXPECT_EQ(credentials_error(with_settings({{"TELEGRAM_API_ID", "x"}})),
            "Set TELEGRAM_API_HASH in the environment or .env, then run `vintorak login`");
  EXPECT_EQ(
      credentials_error(with_settings({{"TELEGRAM_API_ID", "x"}, {"TELEGRAM_API_HASH", "y"}})),
      "TELEGRAM_API_ID must be a positive integer: invalid digit found in string");
}

TEST(ConfigCredentials, ApiId) {
  struct Case {
    std::string id;
    std::string outcome;  // the ID, or the error
  };
  const Case cases[] = {
      {"42", "42"},
      {" 42 ", "42"},
      {"+42", "42"},
      {"\t42\n", "42"},
      {"\u00a042\u2003", "42"},
      {"2147483647", "2147483647"},
      {"0", "TELEGRAM_API_ID must be a positive integer"},
      {"-5", "TELEGRAM_API_ID must be a positive integer"},
      {"4.2", "TELEGRAM_API_ID must be a positive integer: invalid digit found in string"},
      {"4 2", "TELEGRAM_API_ID must be a positive integer: invalid digit found in string"},
      {"", "TELEGRAM_API_ID must be a positive integer: cannot parse integer from empty string"},
      {"2147483648",
       "TELEGRAM_API_ID must be a positive integer: number too large to fit in target type"},
      {"-2147483649",
       "TELEGRAM_API_ID must be a positive integer: number too small to fit in target type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const Config config = with_settings({{"TELEGRAM_API_ID", c.id}, {"TELEGRAM_API_HASH", kHash}});
    try {
      EXPECT_EQ(std::to_string(config.credentials().api_id), c.outcome);
    } catch (const mtproto::Error& error) {
      EXPECT_EQ(error.joined(), c.outcome);
    }
  }
}

TEST(ConfigCredentials, ApiHash) {
  const std::string hash = kHash;
  const auto with_hash = [](const std::string& value) {
    return with_settings({{"TELEGRAM_API_ID", "7"}, {"TELEGRAM_API_HASH", value}});
  };
  EXPECT_EQ(with_hash(hash).credentials().api_hash, hash);
  EXPECT_EQ(with_hash("  " + hash + "\n").credentials().api_hash, hash);
  for (const std::string& bad : {hash.substr(1), hash + "0", "g" + hash.substr(1), std::string(),
                                 hash.substr(0, 16) + " " + hash.substr(17)}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(credentials_error(with_hash(bad)),
              "TELEGRAM_API_HASH must contain exactly 32 hexadecimal characters");
  }
}

}  // namespace
}  // namespace config
