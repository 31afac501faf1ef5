#include "mtproto/net/connection_params.h"

#include <sys/utsname.h>

#include <cctype>
#include <cstdlib>

namespace mtproto::net {

ConnectionParams ConnectionParams::with_defaults(std::int32_t api_id, std::string device_model,
                                                 std::string app_version) {
  ConnectionParams params;
  params.api_id = api_id;
  params.device_model = std::move(device_model);
  params.app_version = std::move(app_version);
  params.system_version = default_system_version();
  params.system_lang_code = default_language_code();
  params.lang_code = params.system_lang_code;
  return params;
}

std::string default_system_version() {
  struct utsname name {};
  if (uname(&name) != 0) return "Unknown";
  return std::string(name.sysname) + " " + name.release;
}

std::optional<std::string> language_of_locale(std::string_view locale) {
  const auto end = locale.find_first_of("_.@");
  std::string language(locale.substr(0, end));
  if (language.empty() || language == "C" || language == "POSIX") return std::nullopt;
  for (char& c : language) {
    if (!std::isalpha(static_cast<unsigned char>(c))) return std::nullopt;
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return language;
}

std::string default_language_code() {
  for (const char* variable : {"LC_ALL", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr) continue;
    if (auto language = language_of_locale(value)) return *language;
  }
  return "en";
}

}  // namespace mtproto::net
