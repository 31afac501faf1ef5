// The `.env` reader on any text, with two variables in the environment. It accepts or refuses
// with its syntax error, and what it accepts stays within its size limit.
#include "config/dotenv.h"

#include <optional>
#include <string>
#include <string_view>

#include "fuzz/targets.h"

namespace fuzz {

void dotenv(Input data) {
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  const auto environment = [](const std::string& name) -> std::optional<std::string> {
    if (name == "HOME") return "/home/u";
    if (name == "LONG") return std::string(4096, 'x');
    return std::nullopt;
  };
  try {
    std::size_t total = 0;
    for (const config::DotenvEntry& entry : config::parse_dotenv(text, environment)) {
      fuzz_check(!entry.key.empty(), "an entry without a key");
      total += entry.value.size();
    }
    fuzz_check(total <= config::kMaxDotenvBytes, "values past the limit were accepted");
  } catch (const config::DotenvSyntaxError&) {
  }
}

}  // namespace fuzz
