#include "mtproto/error.h"

#include <system_error>
#include <utility>

namespace mtproto {

namespace {

std::string join(const std::vector<std::string>& chain) {
  std::string out;
  for (const auto& part : chain) {
    if (!out.empty()) out += ": ";
    out += part;
  }
  return out;
}

}  // namespace

Error::Error(std::string message) : Error(std::vector<std::string>{std::move(message)}, {}) {}

Error::Error(std::string message, RpcFailure rpc)
    : Error(std::vector<std::string>{std::move(message)}, std::move(rpc)) {}

Error::Error(std::vector<std::string> chain, std::optional<RpcFailure> rpc)
    : chain_(std::move(chain)), rpc_(std::move(rpc)), joined_(join(chain_)) {}

Error Error::with_context(std::string context) const {
  std::vector<std::string> chain;
  chain.reserve(chain_.size() + 1);
  chain.push_back(std::move(context));
  chain.insert(chain.end(), chain_.begin(), chain_.end());
  return Error(std::move(chain), rpc_);
}

void rethrow_with_context(std::string context) {
  try {
    throw;
  } catch (const Error& error) {
    throw error.with_context(std::move(context));
  } catch (const std::system_error& error) {
    throw Error(error.what()).with_context(std::move(context));
  }
}

bool is_operation_failure(const std::exception& error) {
  return dynamic_cast<const Error*>(&error) != nullptr ||
         dynamic_cast<const std::system_error*>(&error) != nullptr;
}

}  // namespace mtproto
