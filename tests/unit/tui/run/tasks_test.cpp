// The background tasks on a real two-thread pool: one response per task, a
// newer search aborting the older one (which then answers nothing), and the
// service lock handed over in arrival order, so that opening a chat is not
// starved by a stream of searches that each cancel the one before.

#include "tui/run/tasks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/steady_timer.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/use_future.hpp>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "mtproto/async/mutex.h"
#include "mtproto/error.h"

namespace tui::tasks_test {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

// A backend with the real service's one-operation-at-a-time lock, whose chat
// listing takes as long as the query says ("slow" takes ten seconds).
class LockingBackend final : public Backend {
 public:
  explicit LockingBackend(asio::any_io_executor executor) : executor_(executor), lock_(executor) {}

  asio::awaitable<auth::LoginStatus> status() override {
    auto guard = co_await lock_.lock();
    note("status");
    throw mtproto::Error("Cannot connect").with_context("Cannot check the login");
  }

  asio::awaitable<models::ChatPage> list_chats(models::ListChatsRequest request) override {
    const std::string query = request.query.value_or("");
    auto guard = co_await lock_.lock();
    note("list " + query);
    asio::steady_timer timer(executor_, query == "slow" ? 10s : 1ms);
    co_await timer.async_wait(asio::use_awaitable);
    models::ChatPage page;
    page.chats.resize(1);
    page.chats[0].id = "user:" + query;
    co_return page;
  }

  asio::awaitable<models::MessagePage> read_chat(models::ReadChatRequest request) override {
    auto guard = co_await lock_.lock();
    note("read " + request.chat);
    models::MessagePage page;
    page.chat.id = request.chat;
    co_return page;
  }

  std::vector<std::string> journal() {
    const std::lock_guard lock(mutex_);
    return journal_;
  }

  // Waits (up to 5 s) until `entry` is in the journal.
  bool wait_for(const std::string& entry) {
    for (int i = 0; i < 500; ++i) {
      const auto seen = journal();
      if (std::find(seen.begin(), seen.end(), entry) != seen.end()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

 private:
  void note(std::string entry) {
    const std::lock_guard lock(mutex_);
    journal_.push_back(std::move(entry));
  }

  asio::any_io_executor executor_;
  mtproto::async::Mutex lock_;
  std::mutex mutex_;
  std::vector<std::string> journal_;
};

// One line per response, for comparing sequences.
std::string describe(const app::Response& response) {
  return std::visit(
      [](const auto& value) -> std::string {
        using T = std::decay_t<decltype(value)>;
        const std::string id = std::to_string(value.id);
        if constexpr (std::is_same_v<T, app::response::Cancelled>) {
          return "cancelled " + id;
        } else {
          const auto* failure = std::get_if<app::Failure>(&value.result);
          const std::string outcome = failure ? "failed: " + failure->text : "ok";
          if constexpr (std::is_same_v<T, app::response::Status>)
            return "status " + id + " " + outcome;
          if constexpr (std::is_same_v<T, app::response::Chats>)
            return "chats " + id + " " + outcome;
          if constexpr (std::is_same_v<T, app::response::Messages>) {
            return "messages " + id + " " + value.chat_key + " " + outcome;
          }
        }
      },
      response);
}

class TasksTest : public ::testing::Test {
 protected:
  TasksTest()
      : responses_(pool_.get_executor()),
        backend_(std::make_shared<LockingBackend>(pool_.get_executor())),
        tasks_(pool_.get_executor()) {}

  // NOLINTNEXTLINE(bugprone-exception-escape): a failing join ends the test run
  ~TasksTest() override {
    responses_.close();
    pool_.stop();
    pool_.join();
  }

  void run(app::Effect effect) { tasks_.run({std::move(effect)}, backend_, responses_); }

  static app::effect::LoadChats search(std::uint64_t id, std::string query) {
    return app::effect::LoadChats{std::move(query), 50, std::nullopt, id, 2, true};
  }

  // The next `count` responses, waiting up to 5 s for each.
  std::vector<std::string> receive(std::size_t count) {
    std::vector<std::string> received;
    for (std::size_t i = 0; i < count; ++i) {
      auto next =
          asio::co_spawn(pool_, responses_.receive_for(5s, "no response"), asio::use_future);
      const auto response = next.get();
      if (response) received.push_back(describe(*response));
    }
    return received;
  }

  // Nothing more arrives within a short while.
  bool quiet() {
    std::this_thread::sleep_for(100ms);
    return !responses_.try_receive().has_value();
  }

  asio::thread_pool pool_{2};
  ResponseChannel responses_;
  std::shared_ptr<LockingBackend> backend_;
  Tasks tasks_;
};

TEST_F(TasksTest, EachTaskAnswersOnceWithItsResultOrErrorText) {
  run(app::effect::Status{1});
  models::ReadChatRequest request;
  request.chat = "user:5";
  run(app::effect::LoadMessages{request, "user:5", 2, true});
  run(app::effect::LoadChats{std::nullopt, 50, std::nullopt, 3, 0, false});
  auto received = receive(3);
  std::sort(received.begin(), received.end());
  EXPECT_THAT(received, ElementsAre("chats 3 ok", "messages 2 user:5 ok",
                                    "status 1 failed: Cannot check the login: Cannot connect"));
  EXPECT_TRUE(quiet());
}

TEST_F(TasksTest, NewerSearchAbortsTheOlderWhichAnswersNothing) {
  run(search(5, "slow"));
  ASSERT_TRUE(backend_->wait_for("list slow"));
  run(search(6, "fast"));
  EXPECT_THAT(receive(2), ElementsAre("cancelled 5", "chats 6 ok"));
  EXPECT_TRUE(quiet());
  EXPECT_TRUE(tasks_.tracks(6));
}

TEST_F(TasksTest, AnsweredSearchIsForgottenAndNotCancelledLater) {
  run(search(7, "fast"));
  EXPECT_THAT(receive(1), ElementsAre("chats 7 ok"));
  ASSERT_TRUE(tasks_.tracks(7));
  tasks_.forget_search();
  run(app::effect::CancelChats{});
  EXPECT_TRUE(quiet());
}

TEST_F(TasksTest, CancelWithoutATrackedSearchSendsNothing) {
  run(app::effect::CancelChats{});
  run(app::effect::LoadChats{std::nullopt, 50, std::nullopt, 3, 0, false});
  EXPECT_THAT(receive(1), ElementsAre("chats 3 ok"));
  EXPECT_TRUE(quiet());
}

TEST_F(TasksTest, OpeningAChatIsNotStarvedByAStreamOfSearches) {
  run(search(1, "slow"));
  ASSERT_TRUE(backend_->wait_for("list slow"));
  models::ReadChatRequest request;
  request.chat = "user:9";
  run(app::effect::LoadMessages{request, "user:9", 2, false});
  std::this_thread::sleep_for(50ms);  // the read waits for the lock now
  // Each search cancels the one before; the first held the lock.
  for (std::uint64_t id = 3; id <= 6; ++id) run(search(id, "q" + std::to_string(id)));
  auto received = receive(6);
  EXPECT_THAT(received,
              ::testing::IsSupersetOf({"cancelled 1", "cancelled 3", "cancelled 4", "cancelled 5",
                                       "messages 2 user:9 ok", "chats 6 ok"}));
  // The read had asked for the lock before every later search, so it comes next; a later
  // search may still take the lock before its own abort reaches it.
  const auto journal = backend_->journal();
  ASSERT_GE(journal.size(), 3u);
  EXPECT_EQ(journal[0], "list slow");
  EXPECT_EQ(journal[1], "read user:9");
  EXPECT_EQ(journal.back(), "list q6");
}

}  // namespace tui::tasks_test
