#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

// Blocking system calls (file writes, syncs, renames) kept off the async workers, which must
// stay free for the connections and timers.
namespace os {

namespace detail {

// The executor of the process's blocking pool: a few threads of its own, started on first use
// and joined when the process ends.
asio::any_io_executor blocking_executor();

// The count of jobs handed to the pool that have not ended yet.
void job_started();
void job_ended();

// A job of the pool, counted from its creation until it has run and released everything it
// owns, or was dropped without running.
template <class Job>
class CountedJob {
 public:
  explicit CountedJob(Job job) : job_(std::move(job)) { job_started(); }
  CountedJob(CountedJob&& other) noexcept(std::is_nothrow_move_constructible_v<Job>)
      : job_(std::move(other.job_)), counted_(std::exchange(other.counted_, false)) {}
  CountedJob(const CountedJob&) = delete;
  CountedJob& operator=(const CountedJob&) = delete;
  CountedJob& operator=(CountedJob&&) = delete;
  ~CountedJob() {
    job_.reset();
    if (counted_) job_ended();
  }

  void operator()() { (*job_)(); }

 private:
  std::optional<Job> job_;
  bool counted_ = true;
};

}  // namespace detail

// Hands `job` to the blocking pool. It must own what it uses: it runs on another thread.
template <class Job>
void post_blocking(Job job) {
  asio::post(detail::blocking_executor(), detail::CountedJob<Job>(std::move(job)));
}

// Waits until every job handed to the blocking pool has ended. A job's last act may be to hand
// its outcome to a context of its caller, which must still exist then: a context that such
// outcomes may go to, stopped before its pending work has run, waits here before it is
// destroyed. Nothing may hand the pool more jobs meanwhile.
void wait_for_blocking_jobs();

namespace detail {

// Runs the work on the blocking pool and hands its outcome to the caller's executor together
// with the caller's work guard: once the outcome is posted, the pool's thread holds nothing of
// the caller's, so the caller's context may end as soon as it has taken the outcome.
struct InitiateBlocking {
  template <class Handler, class Work>
  void operator()(Handler handler, Work work) const {
    auto guard = asio::make_work_guard(asio::get_associated_executor(handler));
    post_blocking(
        [handler = std::move(handler), work = std::move(work), guard = std::move(guard)]() mutable {
          using Result = std::invoke_result_t<Work&>;
          std::exception_ptr error;
          const auto caller = guard.get_executor();
          if constexpr (std::is_void_v<Result>) {
            try {
              // Whatever the work owns (an open file) is released here, before the caller resumes.
              Work running = std::move(work);
              running();
            } catch (...) {
              error = std::current_exception();
            }
            asio::post(caller,
                       [handler = std::move(handler), guard = std::move(guard), error]() mutable {
                         guard.reset();
                         std::move(handler)(error);
                       });
          } else {
            Result value{};
            try {
              Work running = std::move(work);
              value = running();
            } catch (...) {
              error = std::current_exception();
            }
            asio::post(caller, [handler = std::move(handler), guard = std::move(guard), error,
                                value = std::move(value)]() mutable {
              guard.reset();
              std::move(handler)(error, std::move(value));
            });
          }
        });
  }
};

template <class Result>
struct BlockingSignature {
  using type = void(std::exception_ptr, Result);
};

template <>
struct BlockingSignature<void> {
  using type = void(std::exception_ptr);
};

}  // namespace detail

// Runs `work` on the blocking pool and resumes the caller on its own executor with what `work`
// returned (default-constructible) or threw. `work` is taken by value and runs on another
// thread, so it must own what it uses (or borrow from a caller that co_awaits this at once).
template <class Work>
asio::awaitable<std::invoke_result_t<Work&>> run_blocking(Work work) {
  using Signature = typename detail::BlockingSignature<std::invoke_result_t<Work&>>::type;
  return asio::async_initiate<const asio::use_awaitable_t<>&, Signature>(
      detail::InitiateBlocking{}, asio::use_awaitable, std::move(work));
}

}  // namespace os
