#pragma once

// A scripted chat service for tests of the terminal UI: the status, the chats
// and their messages come from a JSON scenario, each call can be delayed or
// made to fail, and every call is logged as one JSON line.
//
// Scenario:
//   "status":   {"authorized": true, "user_id": "7", "name": "Ada", "username": "ada"}
//               or {"authorized": false} or {"error": "text"}
//   "chats":    [{"id": "user:1", "name": "Alice", "username": "alice",
//                 "kind": "user", "unread_count": 2}, ...]       (dialog order)
//   "messages": {"user:1": [{"id": 1, "text": "hi", "outgoing": false}, ...]}  (oldest first)
//   "delay_ms": {"status": 0, "list_chats": 0, "read_chat": 0}   (defaults per operation)
//   "calls":    {"list_chats": [{"delay_ms": 2000}, {"error": "text"}], ...}
//               (the n-th call of an operation, from 0, takes the n-th entry)
//
// Log lines: {"event": "started", "pid": N} once, then per call
// {"event": "call", "op": ..., "n": ..., request fields} and one of
// {"event": "done" | "failed" | "cancelled", "op": ..., "n": ...}.

#include <asio/any_io_executor.hpp>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "mtproto/async/mutex.h"
#include "tui/run/backend.h"

namespace tui::testing {

class CallLog {
 public:
  explicit CallLog(const std::string& path);
  ~CallLog();
  CallLog(const CallLog&) = delete;
  CallLog& operator=(const CallLog&) = delete;

  void write(const nlohmann::json& line);

 private:
  std::mutex mutex_;
  std::FILE* file_;
};

class FakeBackend final : public Backend {
 public:
  // Throws when the scenario is malformed.
  FakeBackend(nlohmann::json scenario, CallLog& log, asio::any_io_executor executor);

  asio::awaitable<auth::LoginStatus> status() override;
  asio::awaitable<models::ChatPage> list_chats(models::ListChatsRequest request) override;
  asio::awaitable<models::MessagePage> read_chat(models::ReadChatRequest request) override;

 private:
  // NOLINTNEXTLINE(bugprone-exception-escape): nlohmann::json's noexcept members, misread
  struct Call {
    std::uint64_t n = 0;
    nlohmann::json script;
  };

  // Logs the call, takes the service lock like the real service, waits the
  // scripted delay and fails when scripted to; the caller then answers. `call`
  // is lent: the caller co_awaits this at once.
  asio::awaitable<mtproto::async::Mutex::Guard> begin(std::string op, nlohmann::json request,
                                                      Call& call);
  void finish(const std::string& op, const Call& call, const char* event);
  // One logged call that `answer` completes.
  template <typename T>
  asio::awaitable<T> logged(std::string op, nlohmann::json request, std::function<T()> answer);

  nlohmann::json scenario_;
  CallLog& log_;
  asio::any_io_executor executor_;
  mtproto::async::Mutex lock_;
  std::mutex counts_mutex_;
  std::map<std::string, std::uint64_t> counts_;
};

}  // namespace tui::testing
