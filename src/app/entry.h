#pragma once

namespace app {

// The process entry behind main(): prepares the standard descriptors and signals,
// builds the runtime (the main thread plus two workers, whose threads start once a
// command line has parsed into a command), runs async_main to completion and returns
// its exit status; 101 when the runtime cannot be built or a broken invariant stops
// the main thread.
int run_process(int argc, char** argv);

}  // namespace app
