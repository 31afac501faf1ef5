#include "app/entry.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <cerrno>
#include <csignal>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/async_main.h"
#include "app/worker_threads.h"
#include "os/signals.h"
#include "tasks/spawn.h"

namespace app {

namespace {

// A closed standard descriptor would be reused by the next file the program opens,
// and a result meant for stdout could land in the session database. These three
// stay inheritable (no O_CLOEXEC): child processes expect them.
void reopen_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

// The standard stop of the main thread: a message on stderr and status 101.
int stop(const std::string& message) {
  tasks::print_stop(message);
  return 101;
}

}  // namespace

int run_process(int argc, char** argv) {
  // The process comes to hold the API hash and the auth keys: no core file may be written of it
  // and no other process of the user may attach to it or read its memory.
  ::prctl(PR_SET_DUMPABLE, 0);
  reopen_standard_descriptors();
  // Writing to a closed pipe then fails with EPIPE instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv, argv + argc);
  return run_main_thread(
      [&](Runtime runtime) { return async_main(std::move(args), std::move(runtime)); });
}

int run_main_thread(const std::function<asio::awaitable<int>(Runtime)>& body) {
  // Declared first, so destroyed last: a worker task still unfinished at the end (a chunk
  // request the download abandoned) may hold an object made on the main thread's context (the
  // download's arrivals channel), and is destroyed with the workers.
  std::optional<asio::io_context> main_context;
  std::optional<WorkerThreads> workers;
  try {
    main_context.emplace();
    workers.emplace(2);
  } catch (const std::exception& error) {
    return stop(fmt::format("Failed building the Runtime: {}", error.what()));
  }

  int status = 101;
  std::exception_ptr failure;
  asio::co_spawn(*main_context,
                 body(Runtime{main_context->get_executor(), workers->executor(), &*workers}),
                 [&](std::exception_ptr thrown, int result) {
                   failure = std::move(thrown);
                   status = result;
                 });
  main_context->run();
  workers->stop();

  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const os::EndingSignal& ending) {
      // What the command left to the workers goes first, as at any end (an MCP download still
      // running past its session's end removes its partial file): then the signal may end the
      // process.
      workers.reset();
      main_context.reset();
      return os::end_by_signal(ending.signal_number());
    } catch (const WorkerStartFailure& error) {
      return stop(fmt::format("Failed building the Runtime: {}", error.what()));
    } catch (const std::exception& error) {
      return stop(fmt::format("the main thread stopped: {}", error.what()));
    } catch (...) {
      return stop("the main thread stopped");
    }
  }
  return status;
}

}  // namespace app
