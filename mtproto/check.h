#pragma once

#include <stdexcept>

// Broken invariants, kept apart from errors. An operation that fails throws mtproto::Error, which
// the front ends report. A broken invariant is a fault of the program itself: VINTORAK_CHECK
// throws BrokenInvariant, which no front end catches, so on the main thread it ends the process
// with status 101 and the stop message, and in a spawned task it ends only that task. Data from
// outside (Telegram, a token, a file) is checked and becomes an error; it never reaches a check.
namespace mtproto {

class BrokenInvariant : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Throws BrokenInvariant with `message` and where the check stands.
[[noreturn]] void invariant_broken(const char* message, const char* file, int line);

}  // namespace mtproto

#define VINTORAK_CHECK(condition, message)                                        \
  do {                                                                            \
    if (!(condition)) ::mtproto::invariant_broken((message), __FILE__, __LINE__); \
  } while (false)
