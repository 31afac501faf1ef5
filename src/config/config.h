#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "config/dotenv.h"

namespace config {

// The three settings the program knows, in the order the environment is consulted.
inline constexpr const char* kApiIdKey = "TELEGRAM_API_ID";
inline constexpr const char* kApiHashKey = "TELEGRAM_API_HASH";
inline constexpr const char* kDataDirKey = "VINTORAK_DATA_DIR";

struct Credentials {
  std::int32_t api_id = 0;  // at least 1
  std::string api_hash;     // 32 hexadecimal digits, letter case as given
};

// Where the configuration is read from: the running process, or fixed values in tests.
struct Sources {
  // A variable's raw bytes; absent when unset.
  std::function<std::optional<std::string>(const std::string& name)> variable;
  // The current working directory; throws std::system_error when it is not available.
  std::function<std::filesystem::path()> current_dir;
  // The current user's home directory from the user database; absent when unknown.
  std::function<std::optional<std::string>()> account_home;
  // The `.env` file to read.
  std::filesystem::path dotenv = ".env";

  static Sources process();
};

// The process configuration, loaded once at start-up and read-only afterwards.
struct Config {
  std::filesystem::path data_dir;          // absolute, not normalised further
  std::map<std::string, std::string> env;  // the known settings found

  // `.env` in the current directory, then the environment (which wins), then
  // `data_dir` (the --data-dir option) for the data directory. Touches nothing on
  // disk but `.env`. Throws mtproto::Error.
  static Config from_env(const std::optional<std::filesystem::path>& data_dir);
  static Config from_sources(const std::optional<std::filesystem::path>& data_dir,
                             const Sources& sources);

  // The Telegram API ID and hash; throws mtproto::Error naming what to set.
  Credentials credentials() const;
};

}  // namespace config
