#pragma once

#include <string>
#include <string_view>
#include <vector>

// Child processes.
namespace os {

struct ProgramRun {
  std::string output;   // everything the program wrote to its standard output
  int wait_status = 0;  // as waitpid reports it
};

// Runs `program` (a path; no search) with `name` as its argv[0] followed by `args`, and waits
// for it. Its standard input is ours, its standard output is captured and its standard error
// discarded; it starts with no signal blocked, whatever the calling thread blocks. Throws
// mtproto::Error with the system's reason when it cannot be started or waited for.
ProgramRun run_program(const std::string& program, std::string_view name,
                       const std::vector<std::string>& args);

// "exit status N", "signal N" or "status N" for a wait status.
std::string describe_wait_status(int wait_status);

}  // namespace os
