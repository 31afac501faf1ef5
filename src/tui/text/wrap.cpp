#include <unicode/uchar.h>

#include <algorithm>
#include <optional>

#include "mtproto/utf8.h"
#include "tui/text/tables.h"
#include "tui/text/text.h"

namespace tui::text {

namespace utf8 = mtproto::utf8;

namespace {

// t.me is the host of Telegram's public short links.
constexpr std::string_view kLinkPrefixes[] = {"http://", "https://", "www.", "t.me/", "tg://"};

bool starts_with_ignoring_ascii_case(std::string_view word, std::string_view lower_prefix) {
  if (word.size() < lower_prefix.size()) return false;
  for (size_t i = 0; i < lower_prefix.size(); ++i) {
    char c = word[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_prefix[i]) return false;
  }
  return true;
}

// The whole word, trailing punctuation included, gets the kind.
Kind word_kind(std::string_view word) {
  for (const std::string_view prefix : kLinkPrefixes) {
    if (starts_with_ignoring_ascii_case(word, prefix)) return Kind::Link;
  }
  if (word.size() >= 2 && (word.front() == '@' || word.front() == '#') &&
      is_alphanumeric(utf8::decode(word, 1).code_point)) {
    return Kind::Mention;
  }
  return Kind::Plain;
}

struct Token {
  std::string_view text;
  bool white_space;
};

// Maximal runs of white space and of other characters, in order.
class Tokens {
 public:
  explicit Tokens(std::string_view text) : rest_(text) {}

  std::optional<Token> next() {
    if (rest_.empty()) return std::nullopt;
    const utf8::Decoded first = utf8::decode(rest_, 0);
    const bool white_space = is_white_space(first.code_point);
    size_t end = first.length;
    while (end < rest_.size()) {
      const utf8::Decoded decoded = utf8::decode(rest_, end);
      if (is_white_space(decoded.code_point) != white_space) break;
      end += decoded.length;
    }
    const Token token{rest_.substr(0, end), white_space};
    rest_.remove_prefix(end);
    return token;
  }

 private:
  std::string_view rest_;
};

class ParagraphWrapper {
 public:
  ParagraphWrapper(size_t width, std::vector<Line>& lines) : width_(width), lines_(lines) {}

  void wrap(std::string_view paragraph) {
    Tokens tokens(paragraph);
    while (const auto token = tokens.next()) {
      if (token->white_space) {
        add_white_space(token->text);
      } else {
        add_word(token->text);
      }
    }
    // Pending white space at the end of the paragraph is dropped.
    finish_line();
  }

 private:
  void add_white_space(std::string_view space) {
    if (started_) {
      // Written only if the next word fits after it on the same line.
      pending_ = space;
      return;
    }
    // Leading indentation survives, at most width - 1 columns of it.
    const size_t n = std::min(str_width(space), width_ - 1);
    if (n > 0) add(std::string(n, ' '), Kind::Plain);
    col_ += n;
  }

  void add_word(std::string_view word) {
    const Kind kind = word_kind(word);
    const size_t w = str_width(word);
    if (col_ == 0) {
      if (w > width_) {
        split(word, kind, 0);
      } else {
        add(word, kind);
        col_ = w;
      }
    } else {
      const size_t pw = pending_ ? str_width(*pending_) : 0;
      if (col_ + pw + w <= width_) {
        if (pending_ && pw > 0) add(*pending_, Kind::Plain);
        add(word, kind);
        col_ += pw + w;
      } else if (w > width_) {
        // A word longer than a line starts right after the white space and
        // breaks by clusters. When the white space fills the line, the word
        // starts on the next one: starting it at col would glue it to the
        // word before, and the reader would see one word where there are two.
        size_t start = 0;
        if (col_ + pw < width_) {
          if (pending_) add(*pending_, Kind::Plain);
          start = col_ + pw;
        } else {
          finish_line();
        }
        split(word, kind, start);
      } else {
        finish_line();
        add(word, kind);
        col_ = w;
      }
    }
    pending_.reset();
    started_ = true;
  }

  // A cluster wider than the whole width is still placed, alone, at the
  // start of a line.
  void split(std::string_view word, Kind kind, size_t col) {
    Graphemes graphemes(word);
    while (const auto cluster = graphemes.next()) {
      const size_t cluster_width = grapheme_width(*cluster);
      if (col > 0 && col + cluster_width > width_) {
        finish_line();
        col = 0;
      }
      add(*cluster, kind);
      col += cluster_width;
    }
    col_ = col;
  }

  void add(std::string_view text, Kind kind) {
    if (line_.empty() || line_.back().kind != kind) line_.push_back(Piece{{}, kind});
    utf8::append_repaired(line_.back().text, text);
  }

  void finish_line() {
    lines_.push_back(std::move(line_));
    line_.clear();
  }

  const size_t width_;
  std::vector<Line>& lines_;
  Line line_;
  size_t col_ = 0;
  bool started_ = false;
  std::optional<std::string_view> pending_;
};

}  // namespace

bool is_alphanumeric(char32_t c) {
  if (u_isUAlphabetic(static_cast<UChar32>(c))) return true;
  const int8_t category = u_charType(static_cast<UChar32>(c));
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER ||
         category == U_OTHER_NUMBER;
}

std::vector<Line> wrap(std::string_view text, size_t width) {
  width = std::max<size_t>(width, 1);
  std::vector<Line> lines;
  // Every paragraph gives at least one line; a trailing line feed gives a
  // last, empty paragraph.
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    ParagraphWrapper(width, lines).wrap(text.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> wrap_plain(std::string_view text, size_t width) {
  std::vector<std::string> plain;
  for (const Line& line : wrap(text, width)) {
    std::string joined;
    for (const Piece& piece : line) joined += piece.text;
    plain.push_back(std::move(joined));
  }
  return plain;
}

}  // namespace tui::text
