#include "app/ending_signals.h"

#include <signal.h>

namespace app {

void watch_ending_signals(asio::signal_set& signals) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
      continue;
    }
    // A signal that cannot be watched keeps its default action.
    asio::error_code unwatchable;
    signals.add(signal_number, unwatchable);
  }
}

}  // namespace app
