#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mtproto::net {

// What Telegram is told about this client when a connection is initialized
// (initConnection). The program sets the API ID, device model and app version;
// the rest has defaults from the operating system and the environment.
struct ConnectionParams {
  std::int32_t api_id = 0;
  std::string device_model;
  std::string app_version;
  std::string system_version;
  std::string system_lang_code;
  std::string lang_code;
  std::string lang_pack;  // empty: the client's default language pack

  // The given values with the defaults below for everything else.
  static ConnectionParams with_defaults(std::int32_t api_id, std::string device_model,
                                        std::string app_version);
};

// The operating system's name and release from uname ("Linux 6.1.0", "Darwin 23.1.0").
std::string default_system_version();

// The language of a locale name such as "de_DE.UTF-8" (the part before `_`, `.` or `@`,
// lower-cased), or nothing for an empty name and for "C" and "POSIX".
std::optional<std::string> language_of_locale(std::string_view locale);

// The language of LC_ALL, else of LANG, else "en".
std::string default_language_code();

}  // namespace mtproto::net
