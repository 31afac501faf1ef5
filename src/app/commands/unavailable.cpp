#include <fmt/format.h>

#include "app/commands.h"
#include "mtproto/error.h"

namespace app {

nlohmann::json command_unavailable(std::string_view name) {
  throw mtproto::Error(fmt::format("The `{}` command is not available in this build", name));
}

}  // namespace app
