#include "app/output.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>

#include "models/error_json.h"
#include "os/io.h"

namespace app {

namespace {

std::string dump(const nlohmann::json& value, bool pretty) {
  return value.dump(pretty ? 2 : -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Holds stdout for one document, so that no other writer interleaves with it; what stdio
// still buffers goes first.
class StdoutDocument {
 public:
  StdoutDocument() { std::fflush(stdout); }

 private:
  os::StdoutLock lock_;
};

}  // namespace

std::error_code print_json(const nlohmann::json& value, bool pretty) {
  std::string document;
  try {
    document = dump(value, pretty);
  } catch (const nlohmann::json::exception&) {
    return std::make_error_code(std::errc::illegal_byte_sequence);
  }
  document += '\n';
  const StdoutDocument lock;
  return os::write_all(STDOUT_FILENO, document);
}

void print_text(std::string_view text) {
  const StdoutDocument lock;
  os::write_all(STDOUT_FILENO, text);
}

std::string error_message(const std::exception& error) {
  if (const auto* chain = dynamic_cast<const mtproto::Error*>(&error)) return chain->joined();
  return error.what();
}

int report_error(std::string_view code, const std::exception& error, bool pretty, bool to_stderr) {
  const nlohmann::json object = models::error_json(std::string(code), error_message(error));
  if (to_stderr) {
    os::write_all(STDERR_FILENO, dump(object, false) + '\n');
  } else {
    print_json(object, pretty);
  }
  return 1;
}

int print_result(const nlohmann::json& value, bool pretty) {
  const std::error_code error = print_json(value, pretty);
  if (!error || error == std::errc::broken_pipe) return 0;
  os::write_all(STDERR_FILENO, fmt::format("Unable to write JSON output: {}\n", error.message()));
  return 1;
}

}  // namespace app
