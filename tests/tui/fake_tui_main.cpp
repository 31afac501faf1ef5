// The terminal UI over the scripted fake service, for the terminal tests and
// the benchmarks only; the shipped program has no way to reach it.
//
//   vintorak_tui_fake SCENARIO.json CALL_LOG.jsonl
//
// Runs the real run loop with the process set up like the program's: the loop
// on the main thread, background tasks on two worker threads, and the same
// error object and exit status when the terminal UI fails.

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <csignal>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/front_end.h"
#include "app/worker_threads.h"
#include "fake_backend.h"
#include "tui/run/run.h"

// A set-up that throws ends the fake through std::terminate, which its test reports.
// NOLINTNEXTLINE(bugprone-exception-escape)
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: vintorak_tui_fake SCENARIO.json CALL_LOG.jsonl\n";
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);
  nlohmann::json scenario;
  try {
    std::ifstream file(argv[1]);
    scenario = nlohmann::json::parse(file);
  } catch (const std::exception& error) {
    std::cerr << "cannot read the scenario: " << error.what() << "\n";
    return 2;
  }
  tui::testing::CallLog log(argv[2]);

  asio::io_context main_context;
  app::WorkerThreads workers(2);
  workers.start();
  const auto executor = workers.executor();
  int status = 101;
  auto make_backend = [&] {
    return std::make_shared<tui::testing::FakeBackend>(scenario, log, executor);
  };
  asio::co_spawn(
      main_context,
      app::run_front_end(tui::run(make_backend, executor), "operation_failed", false, false),
      [&](const std::exception_ptr& failure, int result) {
        if (failure) std::rethrow_exception(failure);
        status = result;
      });
  main_context.run();
  workers.abandon();
  return status;
}
