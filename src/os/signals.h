#pragma once

#include <asio/signal_set.hpp>
#include <exception>
#include <initializer_list>

// Signals that end the process, watching them, and ending the process by one after the program
// has cleaned up.
namespace os {

// A signal whose default action ends the process (SIGTERM, SIGHUP, SIGQUIT) arrived while the
// program watched it to clean up first. It is thrown through the running command, so that every
// owner releases what it holds on the way out (a file it created is removed, a lock closed);
// the entry then ends the process by that signal. It is no failure of an operation: front ends
// let it pass.
class EndingSignal : public std::exception {
 public:
  explicit EndingSignal(int signal_number) : signal_number_(signal_number) {}
  int signal_number() const { return signal_number_; }
  const char* what() const noexcept override { return "ended by a signal"; }

 private:
  int signal_number_;
};

// Whether the process ignores `signal_number`, as one started under nohup ignores SIGHUP, or a
// script's background job SIGINT. The program never watches such a signal: watching it would
// catch what its starter meant to be ignored, and ending the watch would leave it at its default
// action.
bool is_ignored(int signal_number);

// Adds each of `signal_numbers` to `signals`, except those the process ignores. One that cannot be
// watched keeps its default action.
void watch_unless_ignored(asio::signal_set& signals, std::initializer_list<int> signal_numbers);

// Ends the process as `signal_number` does by default: its handler is reset and the signal
// raised, unblocked. Returns 128 + signal_number, the shell's status for it, should the process
// survive that.
int end_by_signal(int signal_number);

}  // namespace os
