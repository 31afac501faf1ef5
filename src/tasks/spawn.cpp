#include "tasks/spawn.h"

#include <unistd.h>

#include <string>

#include "mtproto/error.h"
#include "os/io.h"

namespace tasks {

void print_stop(std::string_view message) {
  std::string line = "vintorak: ";
  line += message;
  line += '\n';
  // Nothing is left to tell when stderr itself fails.
  [[maybe_unused]] const auto failure = os::write_all(STDERR_FILENO, line);
}

void report_end(const std::exception_ptr& thrown) {
  if (!thrown) return;
  try {
    std::rethrow_exception(thrown);
  } catch (const std::exception& error) {
    if (mtproto::is_operation_failure(error)) return;
    print_stop(std::string("a task stopped: ") + error.what());
  } catch (...) {
    print_stop("a task stopped");
  }
}

}  // namespace tasks
