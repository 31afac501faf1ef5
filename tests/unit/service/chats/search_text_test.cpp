#include "service/chats/search_text.h"

#include <gtest/gtest.h>

#include <string>

namespace service {
namespace {

TEST(Normalize, TrimsAtSignsAndLowerCases) {
  const struct {
    std::string text;
    std::string normalized;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"@@@", ""},
      {"  Hello World \t\n", "hello world"},
      {"@Alice", "alice"},
      {"@@ Word", " word"},  // space after the at signs stays
      {"  @ x", " x"},       // trimmed first, then the at sign goes
      {"x @", "x @"},        // only leading at signs
      {"a@B", "a@b"},
      {"\u00a0\u2003Name\u3000", "name"},  // no-break, em and ideographic spaces
      {"\u3000\uff26\uff4f\uff4f\u3000", "\uff46\uff4f\uff4f"},  // full-width letters
      {"\u200bName", "\u200bname"},         // zero-width space is not white space
      {"\u0130stanbul", "i\u0307stanbul"},  // dotted capital I: full mapping, no locale
      {"\u039f\u0394\u039f\u03a3", "\u03bf\u03b4\u03bf\u03c2"},  // final sigma
      {"\u03a3\u0391\u03a3 \u03a3\u0391", "\u03c3\u03b1\u03c2 \u03c3\u03b1"},
      {"\u01c5", "\u01c6"},              // title-case digraph
      {"\u1e9e", "\u00df"},              // capital sharp s
      {"\U0001F600Ab", "\U0001F600ab"},  // astral characters stay whole
      {"\U00010400", "\U00010428"},      // Deseret: lower-casing beyond the BMP
      {"a\xff"
       "B",
       "a\ufffdb"},  // ill-formed UTF-8 reads as U+FFFD
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalize(c.text), c.normalized) << c.text;
  }
}

models::ChatSummary chat(std::string name, std::optional<std::string> username = std::nullopt) {
  models::ChatSummary summary;
  summary.id = "user:1";
  summary.name = std::move(name);
  summary.username = std::move(username);
  summary.kind = "user";
  return summary;
}

TEST(ChatMatches, NameFirstThenUsername) {
  const struct {
    models::ChatSummary chat;
    std::string query;
    bool matches;
  } cases[] = {
      {chat(""), "", true},
      {chat("Anything", "any"), "", true},
      {chat("@Alice Smith"), normalize("@alice"), true},
      {chat("Team \u0130stanbul"), normalize("\u0130STANBUL"), true},
      {chat("Work", "Alice_W"), normalize("alice"), true},
      {chat("Work", "@alice_w"), normalize("alice_w"), true},
      {chat("Work"), normalize("alice"), false},
      {chat("Work", "bob"), normalize("alice"), false},
      {chat("Alice"), "Alice", false},  // the query must already be normalized
      {chat("Anna Karenina"), normalize("a k"), true},
      {chat("Anna Karenina"), normalize("karenina anna"), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chat_matches(c.chat, c.query), c.matches)
        << c.chat.name << " / " << c.chat.username.value_or("-") << " / " << c.query;
  }
}

}  // namespace
}  // namespace service
