#include "fake_backend.h"

#include <unistd.h>

#include <asio/steady_timer.hpp>
#include <asio/system_error.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <functional>
#include <stdexcept>

#include "mtproto/error.h"
#include "service/chats/search_text.h"

namespace tui::testing {
namespace {

using nlohmann::json;

std::optional<std::string> optional_string(const json& object, const char* key) {
  if (!object.contains(key) || object[key].is_null()) return std::nullopt;
  return object[key].get<std::string>();
}

models::ChatSummary chat_from(const json& chat) {
  models::ChatSummary summary;
  summary.id = chat.at("id").get<std::string>();
  summary.name = chat.value("name", summary.id);
  summary.username = optional_string(chat, "username");
  summary.kind = chat.value("kind", "user");
  if (chat.contains("unread_count"))
    summary.unread_count = chat["unread_count"].get<std::int32_t>();
  return summary;
}

models::MessageRecord message_from(const json& message) {
  models::MessageRecord record;
  record.id = message.at("id").get<std::int32_t>();
  record.date = message.value("date", "2024-05-01T12:00:00Z");
  record.outgoing = message.value("outgoing", false);
  record.text = message.value("text", "");
  if (const auto sender = optional_string(message, "sender")) {
    record.sender = models::SenderSummary{"user:" + *sender, *sender, std::nullopt};
  }
  return record;
}

// Cursors of the fake are plain offsets.
std::size_t offset_of(const std::optional<std::string>& cursor) {
  return cursor ? std::stoul(*cursor) : 0;
}

json optional_json(const std::optional<std::string>& value) {
  return value ? json(*value) : json(nullptr);
}

template <typename T>
json optional_number(const std::optional<T>& value) {
  return value ? json(*value) : json(nullptr);
}

}  // namespace

CallLog::CallLog(const std::string& path) : file_(std::fopen(path.c_str(), "ae")) {
  if (file_ == nullptr) throw std::runtime_error("cannot open the call log " + path);
}

CallLog::~CallLog() { std::fclose(file_); }

void CallLog::write(const json& line) {
  const std::lock_guard lock(mutex_);
  std::fputs((line.dump() + "\n").c_str(), file_);
  std::fflush(file_);
}

FakeBackend::FakeBackend(json scenario, CallLog& log, asio::any_io_executor executor)
    : scenario_(std::move(scenario)), log_(log), executor_(executor), lock_(executor) {
  if (!scenario_.is_object()) throw std::runtime_error("the scenario must be a JSON object");
  log_.write({{"event", "started"}, {"pid", ::getpid()}});
}

// NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): lent
asio::awaitable<mtproto::async::Mutex::Guard> FakeBackend::begin(std::string op, json request,
                                                                 Call& call) {
  {
    const std::lock_guard lock(counts_mutex_);
    call.n = counts_[op]++;
  }
  const json scripts = scenario_.value("calls", json::object()).value(op, json::array());
  call.script = call.n < scripts.size() ? scripts[call.n] : json::object();
  request["event"] = "call";
  request["op"] = op;
  request["n"] = call.n;
  log_.write(request);

  mtproto::async::Mutex::Guard guard = co_await lock_.lock();
  const auto default_delay = scenario_.value("delay_ms", json::object()).value(op, 0);
  const auto delay = std::chrono::milliseconds(call.script.value("delay_ms", default_delay));
  if (delay.count() > 0) {
    asio::steady_timer timer(executor_, delay);
    co_await timer.async_wait(asio::use_awaitable);
  }
  if (call.script.contains("error")) throw mtproto::Error(call.script["error"].get<std::string>());
  co_return guard;
}

void FakeBackend::finish(const std::string& op, const Call& call, const char* event) {
  log_.write({{"event", event}, {"op", op}, {"n", call.n}});
}

template <typename T>
asio::awaitable<T> FakeBackend::logged(std::string op, json request, std::function<T()> answer) {
  Call call;
  try {
    auto guard = co_await begin(op, std::move(request), call);
    T result = answer();
    finish(op, call, "done");
    co_return result;
  } catch (const asio::system_error& error) {
    // An abort shows as "cancelled".
    finish(op, call, error.code() == asio::error::operation_aborted ? "cancelled" : "failed");
    throw;
  } catch (...) {
    finish(op, call, "failed");
    throw;
  }
}

asio::awaitable<auth::LoginStatus> FakeBackend::status() {
  co_return co_await logged<auth::LoginStatus>("status", json::object(), [&] {
    const json status = scenario_.value("status", json{{"authorized", false}});
    if (status.contains("error")) throw mtproto::Error(status["error"].get<std::string>());
    auth::LoginStatus login;
    login.session_file = "/fake/telegram.session";
    login.authorized = status.value("authorized", false);
    if (login.authorized) {
      login.user_id = status.value("user_id", "1");
      login.name = status.value("name", "Test User");
      login.username = optional_string(status, "username");
    }
    return login;
  });
}

asio::awaitable<models::ChatPage> FakeBackend::list_chats(models::ListChatsRequest request) {
  json request_fields{{"query", optional_json(request.query)},
                      {"cursor", optional_json(request.cursor)},
                      {"limit", optional_number(request.limit)}};
  co_return co_await logged<models::ChatPage>("list_chats", std::move(request_fields), [&] {
    const std::string needle = service::normalize(request.query.value_or(""));
    std::vector<models::ChatSummary> matching;
    for (const json& chat : scenario_.value("chats", json::array())) {
      models::ChatSummary summary = chat_from(chat);
      if (service::chat_matches(summary, needle)) matching.push_back(std::move(summary));
    }
    const std::size_t from = std::min(offset_of(request.cursor), matching.size());
    const std::size_t to =
        std::min<std::size_t>(from + request.limit.value_or(50), matching.size());
    models::ChatPage page;
    page.chats.assign(matching.begin() + static_cast<std::ptrdiff_t>(from),
                      matching.begin() + static_cast<std::ptrdiff_t>(to));
    page.scanned = to - from;
    page.complete = to == matching.size();
    if (!page.complete) page.next_cursor = std::to_string(to);
    return page;
  });
}

asio::awaitable<models::MessagePage> FakeBackend::read_chat(models::ReadChatRequest request) {
  json request_fields{{"chat", request.chat},
                      {"cursor", optional_json(request.cursor)},
                      {"limit", optional_number(request.limit)}};
  co_return co_await logged<models::MessagePage>("read_chat", std::move(request_fields), [&] {
    models::MessagePage page;
    for (const json& chat : scenario_.value("chats", json::array())) {
      if (chat.at("id") == request.chat) page.chat = chat_from(chat);
    }
    if (page.chat.id.empty()) throw mtproto::Error("Chat not found: " + request.chat);
    page.chat.unread_count = 0;
    const json messages =
        scenario_.value("messages", json::object()).value(request.chat, json::array());
    // Newest first, skipping the `offset` newest.
    const std::size_t total = messages.size();
    const std::size_t skipped = std::min(offset_of(request.cursor), total);
    const std::size_t limit = request.limit.value_or(50);
    for (std::size_t i = skipped; i < total && i - skipped < limit; ++i) {
      page.messages.push_back(message_from(messages[total - 1 - i]));
    }
    const std::size_t taken = skipped + page.messages.size();
    page.complete = taken == total;
    if (!page.complete) page.next_cursor = std::to_string(taken);
    if (!request.cursor && !page.messages.empty()) {
      page.read_through_message_id = page.messages.front().id;
    }
    return page;
  });
}

}  // namespace tui::testing
