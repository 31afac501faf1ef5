#include "os/signals.h"

#include <signal.h>

namespace os {

bool is_ignored(int signal_number) {
  struct sigaction current {};
  return ::sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void watch_unless_ignored(asio::signal_set& signals, std::initializer_list<int> signal_numbers) {
  for (const int signal_number : signal_numbers) {
    if (is_ignored(signal_number)) continue;
    asio::error_code unwatchable;
    signals.add(signal_number, unwatchable);
  }
}

int end_by_signal(int signal_number) {
  ::signal(signal_number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal_number);
  return 128 + signal_number;
}

}  // namespace os
