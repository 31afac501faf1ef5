#include "app/output.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

#include "models/error_json.h"
#include "models/json_writer.h"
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

// A reader that closed stdout has what it wanted; any other failure to write is reported.
int exit_status_of_output(std::error_code error, std::string_view output) {
  if (!error || error == std::errc::broken_pipe) return 0;
  os::write_all(STDERR_FILENO,
                fmt::format("Unable to write {} output: {}\n", output, error.message()));
  return 1;
}

// One write of the document and its newline, under the stdout lock.
std::error_code print_document(std::string document) {
  document += '\n';
  const StdoutDocument lock;
  return os::write_all(STDOUT_FILENO, document);
}

// Room for the whole document up front, so growing it copies nothing and touches no memory
// twice: a record's fixed part prints in about 400 bytes, its text once more in most cases.
std::size_t page_size_hint(const models::MessagePage& page) {
  std::size_t size = 2048;
  for (const models::MessageRecord& message : page.messages) {
    size += 512 + message.text.size() + 512 * message.media.size();
  }
  return size;
}

std::error_code print_page(const models::MessagePage& page, bool pretty) {
  std::string document;
  document.reserve(page_size_hint(page));
  models::JsonWriter writer(
      document, pretty ? models::JsonWriter::Layout::Pretty : models::JsonWriter::Layout::Compact);
  page.write_json(writer);
  return print_document(std::move(document));
}

}  // namespace

std::error_code print_json(const nlohmann::json& value, bool pretty) {
  std::string document;
  try {
    document = dump(value, pretty);
  } catch (const nlohmann::json::exception&) {
    return std::make_error_code(std::errc::illegal_byte_sequence);
  }
  return print_document(std::move(document));
}

int print_display_text(std::string_view text, std::string_view output) {
  std::error_code error;
  {
    const StdoutDocument lock;
    error = os::write_all(STDOUT_FILENO, text);
  }
  return exit_status_of_output(error, output);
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

int print_result(const CommandResult& result, bool pretty) {
  const std::error_code error = std::holds_alternative<models::MessagePage>(result)
                                    ? print_page(std::get<models::MessagePage>(result), pretty)
                                    : print_json(std::get<nlohmann::json>(result), pretty);
  return exit_status_of_output(error, "JSON");
}

}  // namespace app
