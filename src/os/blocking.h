#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/use_awaitable.hpp>
#include <type_traits>
#include <utility>

// Blocking system calls (file writes, syncs, renames) kept off the async workers, which must
// stay free for the connections and timers.
namespace os {

// The executor of the process's blocking pool: a few threads of its own, started on first use
// and joined when the process ends.
asio::any_io_executor blocking_executor();

namespace detail {

template <class Work>
asio::awaitable<std::invoke_result_t<Work&>> call_blocking(Work work) {
  co_return work();
}

}  // namespace detail

// Runs `work` on the blocking pool and resumes the caller on its own executor with what `work`
// returned or threw. `work` is taken by value: it lives on the pool until it has run, so it
// must own what it uses (or borrow from a caller that co_awaits this at once).
template <class Work>
asio::awaitable<std::invoke_result_t<Work&>> run_blocking(Work work) {
  return asio::co_spawn(blocking_executor(), detail::call_blocking(std::move(work)),
                        asio::use_awaitable);
}

}  // namespace os
