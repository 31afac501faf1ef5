#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Writes a record's JSON text straight into one string, without building a tree of values first:
// a page of messages is the largest thing the program prints. The text is the one the generic
// values print (nlohmann::json::dump with invalid UTF-8 replaced): strings with only the quotation
// mark, the backslash and control characters escaped, ill-formed UTF-8 as U+FFFD, integers in
// decimal, doubles in their shortest form and null when not finite; compact, or indented by two
// spaces per level with ": " after a key and empty containers as {} and [].
namespace models {

class JsonWriter {
 public:
  enum class Layout { Compact, Pretty };

  JsonWriter(std::string& out, Layout layout);

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();

  // Names the next member of the open object. Keys come in byte order, as every object the
  // program prints has sorted keys; `name` is plain ASCII without quotation marks, backslashes
  // or control characters, and outlives the object (a literal).
  JsonWriter& key(std::string_view name);

  void text(std::string_view value);
  void optional_text(const std::optional<std::string>& value);
  void boolean(bool value);
  void null();
  // Not finite: null.
  void float64(double value);
  void optional_float64(const std::optional<double>& value);

  template <std::integral Number>
  requires(!std::same_as<Number, bool>) void number(Number value) {
    if constexpr (std::signed_integral<Number>) {
      signed_number(value);
    } else {
      unsigned_number(value);
    }
  }

  template <std::integral Number>
  void optional_number(const std::optional<Number>& value) {
    if (value) {
      number(*value);
    } else {
      null();
    }
  }

  template <class Record>
  void optional_record(const std::optional<Record>& value) {
    if (value) {
      value->write_json(*this);
    } else {
      null();
    }
  }

  template <class Records>
  void records(const Records& values) {
    begin_array();
    for (const auto& value : values) value.write_json(*this);
    end_array();
  }

 private:
  struct Level {
    bool empty = true;
    std::string_view last_key{};
  };

  // Separator and indentation before a value; after a key the value follows on the same line.
  void before_value();
  void close(char bracket);
  void newline_and_indent(std::size_t depth);
  void signed_number(std::int64_t value);
  void unsigned_number(std::uint64_t value);

  std::string& out_;
  Layout layout_;
  std::vector<Level> levels_{};
  bool after_key_ = false;
};

}  // namespace models
