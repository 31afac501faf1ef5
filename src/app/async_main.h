#pragma once

#include <asio/awaitable.hpp>
#include <string>
#include <vector>

#include "app/runtime.h"

namespace app {

// The whole run on the main thread: parse the command line, set up logging, load
// the configuration, run one command and print its outcome. Returns the exit status:
// 0 success (help and version included), 1 a failed command or configuration,
// 2 a command line that did not parse. `args` begins with the program's own name.
asio::awaitable<int> async_main(std::vector<std::string> args, Runtime runtime);

}  // namespace app
