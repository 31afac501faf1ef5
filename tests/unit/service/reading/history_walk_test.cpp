#include "service/reading/history_walk.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "mtproto/tl/api/Message.h"

namespace service::history_walk_test {
namespace {

namespace tl = mtproto::tl;

MessageFacts in(std::int32_t id, std::int64_t date = 150) { return {id, date, false, false}; }
MessageFacts out(std::int32_t id, std::int64_t date = 150) { return {id, date, true, false}; }
MessageFacts gone(std::int32_t id) { return {id, 0, false, true}; }

// What one page made of a history.
struct Walked {
  std::vector<std::int32_t> taken;
  bool complete = true;
  std::optional<std::int32_t> offset;
  std::size_t consumed = 0;  // messages taken from the history, the stopping one included

  bool operator==(const Walked&) const = default;
};

std::ostream& operator<<(std::ostream& stream, const Walked& walked) {
  stream << "taken [";
  for (const auto id : walked.taken) stream << id << " ";
  return stream << "] complete " << walked.complete << " offset "
                << (walked.offset ? std::to_string(*walked.offset) : "none") << " consumed "
                << walked.consumed;
}

Walked walk(const WalkRules& rules, const std::vector<MessageFacts>& history) {
  HistoryWalk walk(rules);
  Walked walked;
  while (walk.wants_message()) {
    if (walked.consumed == history.size()) {
      walk.history_ended();
      break;
    }
    const MessageFacts& message = history[walked.consumed++];
    if (walk.inspect(message) == HistoryWalk::Verdict::Take) walked.taken.push_back(message.id);
  }
  walked.complete = walk.complete();
  walked.offset = walk.last_processed();
  return walked;
}

// Messages dated 100 to 199 are in the window.
WalkRules window(std::uint64_t capacity, std::optional<std::uint64_t> remaining = {}) {
  return {DateWindow{100, 200}, remaining, std::nullopt, capacity};
}

WalkRules unread(std::int32_t read_inbox_max_id, std::int32_t top, std::int32_t count,
                 std::uint64_t capacity = 50) {
  return {DateWindow{0, 200}, std::nullopt, models::UnreadSnapshot{read_inbox_max_id, top, count},
          capacity};
}

std::vector<MessageFacts> many(std::size_t count, MessageFacts (*make)(std::int32_t, std::int64_t),
                               std::int64_t date) {
  std::vector<MessageFacts> history;
  for (std::size_t i = 0; i < count; ++i) history.push_back(make(5000 - i, date));
  return history;
}

struct WalkCase {
  std::string_view name;
  WalkRules rules;
  std::vector<MessageFacts> history;
  Walked expected;
};

TEST(HistoryWalk, StopAndSkipRules) {
  const WalkCase cases[] = {
      {"window bounds: at until skipped, at since taken, before since ends",
       window(50),
       {in(9, 250), in(8, 200), in(7, 199), out(6, 100), in(5, 99), in(4)},
       {{7, 6}, true, 6, 5}},
      {"the page full at a selected message: the next call starts with it",
       window(2),
       {in(9), in(8), in(7)},
       {{9, 8}, false, 8, 3}},
      {"a skipped message before a full page marks the place",
       window(1),
       {in(9), in(8, 250), in(7)},
       {{9}, false, 8, 3}},
      {"the count reached asks for no further message",
       window(2, 2),
       {in(9), in(8), in(7)},
       {{9, 8}, true, 8, 2}},
      {"a count larger than the page", window(2, 3), {in(9), in(8), in(7)}, {{9, 8}, false, 8, 3}},
      {"the history ends", window(50, 10), {in(9), in(8)}, {{9, 8}, true, 8, 2}},
      {"an empty history", window(50), {}, {{}, true, std::nullopt, 0}},
      {"unread: newer than the snapshot and outgoing skipped, read ones end",
       unread(100, 105, 4),
       {in(107), in(105), out(104), in(103), in(102), in(101), in(100), in(99)},
       {{105, 103, 102, 101}, true, 101, 7}},
      {"unread: nothing unread asks for nothing",
       unread(100, 105, 0),
       {in(105)},
       {{}, true, std::nullopt, 0}},
      {"unread: the newest message already read",
       unread(105, 105, 3),
       {in(105)},
       {{}, true, std::nullopt, 0}},
      {"unread: the window still applies",
       unread(1, 10, 5),
       {in(10, 250), in(9, 199), in(8, 10)},
       {{9, 8}, true, 8, 3}},
      {"placeholders neither end a window nor join the page; positive IDs mark the place",
       window(1),
       {in(9), gone(8), gone(0), in(7)},
       {{9}, false, 8, 4}},
      {"a placeholder below the read boundary does not end an unread read",
       unread(5, 8, 3),
       {in(8), gone(0), in(7), gone(4), in(3)},
       {{8, 7}, true, 4, 5}},
  };
  for (const auto& c : cases) EXPECT_EQ(walk(c.rules, c.history), c.expected) << c.name;
}

TEST(HistoryWalk, AThousandInspectedMessagesEndTheCallWithMoreToCome) {
  std::vector<MessageFacts> three_then_later = many(1001, in, 250);
  for (std::size_t i = 0; i < 3; ++i) three_then_later[i].date = 150;
  const WalkCase cases[] = {
      {"all after the window", window(50), many(1001, in, 250), {{}, false, 4001, 1000}},
      {"all outgoing in an unread read",
       unread(1, 6000, 5),
       many(1001, out, 150),
       {{}, false, 4001, 1000}},
      {"the records so far", window(50), three_then_later, {{5000, 4999, 4998}, false, 4001, 1000}},
  };
  for (const auto& c : cases) EXPECT_EQ(walk(c.rules, c.history), c.expected) << c.name;
}

TEST(HistoryWalk, FactsOfEachMessageConstructor) {
  auto plain = tl::make<tl::message>();
  plain->id = 7;
  plain->date = 1700000000;
  plain->out = true;
  auto service = tl::make<tl::messageService>();
  service->id = 8;
  service->date = 1700000100;
  auto empty = tl::make<tl::messageEmpty>();
  empty->id = 9;
  const struct {
    const tl::Message& message;
    MessageFacts expected;
  } cases[] = {
      {*plain, {7, 1700000000, true, false}},
      {*service, {8, 1700000100, false, false}},
      {*empty, {9, 0, false, true}},
  };
  for (const auto& c : cases) {
    const MessageFacts facts = facts_of(c.message);
    EXPECT_EQ(facts.id, c.expected.id);
    EXPECT_EQ(facts.date, c.expected.date);
    EXPECT_EQ(facts.outgoing, c.expected.outgoing);
    EXPECT_EQ(facts.placeholder, c.expected.placeholder);
  }
}

}  // namespace
}  // namespace service::history_walk_test
