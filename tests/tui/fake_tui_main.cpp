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

#include "app/output.h"
#include "app/worker_threads.h"
#include "fake_backend.h"
#include "tui/run/run.h"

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
  int status = 0;
  asio::co_spawn(
      main_context,
      tui::run([&] { return std::make_shared<tui::testing::FakeBackend>(scenario, log, executor); },
               executor),
      [&](const std::exception_ptr& failure) {
        if (!failure) return;
        try {
          std::rethrow_exception(failure);
        } catch (const std::exception& error) {
          status = app::report_error("operation_failed", error, false, false);
        }
      });
  main_context.run();
  workers.abandon();
  return status;
}
