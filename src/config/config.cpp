#include "config/config.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "mtproto/error.h"
#include "mtproto/utf8.h"
#include "os/errors.h"
#include "os/io.h"
#include "os/unique_fd.h"
#include "text/decimal.h"
#include "text/trim.h"

namespace config {

namespace {

constexpr const char* kKnownKeys[] = {kApiIdKey, kApiHashKey, kDataDirKey};

bool is_known_key(const std::string& key) {
  for (const char* known : kKnownKeys) {
    if (key == known) return true;
  }
  return false;
}

// Text variables only: a value that is not UTF-8 counts as unset.
std::optional<std::string> text_variable(const Sources& sources, const std::string& name) {
  auto value = sources.variable(name);
  if (value && !mtproto::utf8::is_valid(*value)) return std::nullopt;
  return value;
}

// The whole of `.env`, or nothing when there is none.
std::optional<std::string> read_dotenv_file(const std::filesystem::path& path) {
  const os::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) {
    if (errno == ENOENT) return std::nullopt;
    throw os::os_error(errno).with_context("Cannot read .env");
  }
  std::string content;
  if (os::read_all(file.get(), content)) {
    throw mtproto::Error("Cannot parse .env; check KEY=VALUE syntax");
  }
  return content;
}

std::filesystem::path default_data_dir(const Sources& sources) {
  std::optional<std::string> home = sources.variable("HOME");
  if (!home || home->empty()) home = sources.account_home();
  if (!home || home->empty()) {
    throw mtproto::Error("Cannot locate a data directory; pass --data-dir");
  }
  return std::filesystem::path(*home) / "Library" / "Application Support" / "vintorak";
}

}  // namespace

Sources Sources::process() {
  Sources sources;
  sources.variable = [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
  sources.current_dir = [] { return std::filesystem::current_path(); };
  sources.account_home = []() -> std::optional<std::string> {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr) {
      return std::nullopt;
    }
    return std::string(found->pw_dir);
  };
  return sources;
}

Config Config::from_env(const std::optional<std::filesystem::path>& data_dir) {
  return from_sources(data_dir, Sources::process());
}

Config Config::from_sources(const std::optional<std::filesystem::path>& data_dir,
                            const Sources& sources) {
  Config config;
  if (const auto text = read_dotenv_file(sources.dotenv)) {
    try {
      const auto entries = parse_dotenv(
          *text, [&](const std::string& name) { return text_variable(sources, name); });
      for (const DotenvEntry& entry : entries) {
        if (is_known_key(entry.key)) config.env[entry.key] = entry.value;
      }
    } catch (const DotenvSyntaxError&) {
      throw mtproto::Error("Cannot parse .env; check KEY=VALUE syntax");
    }
  }
  for (const char* key : kKnownKeys) {
    if (auto value = text_variable(sources, key)) config.env[key] = std::move(*value);
  }

  std::filesystem::path chosen;
  if (data_dir) {
    chosen = *data_dir;
  } else if (const auto stored = config.env.find(kDataDirKey); stored != config.env.end()) {
    chosen = stored->second;
  } else {
    chosen = default_data_dir(sources);
  }
  if (chosen.empty()) throw mtproto::Error("Data directory must not be empty");
  if (!chosen.native().starts_with('/')) {
    try {
      chosen = sources.current_dir() / chosen;
    } catch (const std::system_error& error) {
      throw mtproto::Error(error.code().message())
          .with_context("Cannot resolve the data directory");
    }
  }
  config.data_dir = std::move(chosen);
  return config;
}

Credentials Config::credentials() const {
  const auto id = env.find(kApiIdKey);
  if (id == env.end()) {
    throw mtproto::Error(
        "Set TELEGRAM_API_ID and TELEGRAM_API_HASH in the environment or .env, then run "
        "`vintorak login`");
  }
  const auto hash = env.find(kApiHashKey);
  if (hash == env.end()) {
    throw mtproto::Error(
        "Set TELEGRAM_API_HASH in the environment or .env, then run `vintorak login`");
  }

  Credentials credentials;
  try {
    credentials.api_id =
        text::parse_decimal<std::int32_t>(text::trim_unicode_whitespace(id->second));
  } catch (const text::InvalidNumber& error) {
    throw mtproto::Error(error.what()).with_context("TELEGRAM_API_ID must be a positive integer");
  }
  if (credentials.api_id < 1) throw mtproto::Error("TELEGRAM_API_ID must be a positive integer");

  const std::string_view api_hash = text::trim_unicode_whitespace(hash->second);
  const bool hexadecimal =
      api_hash.size() == 32 &&
      api_hash.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
  if (!hexadecimal) {
    throw mtproto::Error("TELEGRAM_API_HASH must contain exactly 32 hexadecimal characters");
  }
  credentials.api_hash = std::string(api_hash);
  return credentials;
}

}  // namespace config
