#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

// A strict reader for JSON text we wrote ourselves and read back from outside (continuation and
// asset tokens): exactly one value, RFC 8259 syntax only, valid UTF-8, no repeated keys, integers
// without fraction or exponent and within their field's range. Records are read field by field
// straight from the text, so nothing is built that the record does not keep. Every failure
// throws mtproto::Error whose text names the fault and its line and column.
namespace models {

class StrictJsonReader {
 public:
  struct Field {
    std::string_view name;
    bool optional = false;  // may be missing (then absent); null is the reader's business
  };
  enum class UnknownKeys { Refuse, Skip };

  explicit StrictJsonReader(std::string_view text) : text_(text) {}

  // Reads an object of the record `struct_name` whose fields are `fields`: `read_field(index)`
  // reads the value of each field present, in the order of the text. Repeated keys, unknown keys
  // (unless skipped) and missing fields that are not optional fail.
  void read_struct(std::string_view struct_name, std::span<const Field> fields,
                   UnknownKeys unknown_keys, const std::function<void(std::size_t)>& read_field);
  // Reads an array, calling `read_element` for each element.
  void read_array(const std::function<void()>& read_element);

  std::string read_string();
  bool read_bool();
  // Consumes a null and returns true, or leaves any other value in place.
  bool take_null();

  template <class Int>
  Int read_integer() {
    static_assert(std::is_integral_v<Int> && !std::is_same_v<Int, bool>);
    if constexpr (std::is_signed_v<Int>) {
      return static_cast<Int>(read_signed(std::numeric_limits<Int>::min(),
                                          std::numeric_limits<Int>::max(), type_name<Int>()));
    } else {
      return static_cast<Int>(read_unsigned(std::numeric_limits<Int>::max(), type_name<Int>()));
    }
  }

  template <class Int>
  std::optional<Int> read_optional_integer() {
    if (take_null()) return std::nullopt;
    return read_integer<Int>();
  }

  std::optional<std::string> read_optional_string();

  // Checks that nothing but white space follows the value.
  void finish();

 private:
  template <class Int>
  static constexpr std::string_view type_name() {
    if constexpr (std::is_same_v<Int, std::uint8_t>) return "u8";
    if constexpr (std::is_same_v<Int, std::uint32_t>) return "u32";
    if constexpr (std::is_same_v<Int, std::uint64_t>) return "u64";
    if constexpr (std::is_same_v<Int, std::int32_t>) return "i32";
    if constexpr (std::is_same_v<Int, std::int64_t>) return "i64";
  }

  struct Number {
    bool is_integer = false;
    bool negative = false;
    std::uint64_t magnitude = 0;  // of an integer
    double value = 0;             // of any other number
  };

  // The position of a number about to be read, after failing on anything else.
  std::size_t skip_whitespace_to_number(std::string_view expected);
  // A number without fraction or exponent; `start` locates the error.
  Number read_integer(std::size_t start, std::string_view expected);
  std::int64_t read_signed(std::int64_t min, std::int64_t max, std::string_view expected);
  std::uint64_t read_unsigned(std::uint64_t max, std::string_view expected);

  void skip_whitespace();
  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }
  void expect(char c, std::string_view what);
  void expect_literal(std::string_view literal);
  void enter_container();
  // Reads the members of the object whose opening brace is next; `read_member` reads each value.
  void read_members(
      const std::function<void(const std::string& key, std::size_t key_pos)>& read_member);
  // After a member or element: consumes a comma (true, more follow) or `close` (false).
  bool next_in_container(char close);
  void leave_container() { --depth_; }
  std::string parse_string();
  std::uint32_t parse_hex4();
  Number parse_number();
  void skip_value();
  std::string describe_value();

  [[noreturn]] void fail_at(std::size_t pos, const std::string& message) const;
  [[noreturn]] void fail(const std::string& message) const { fail_at(pos_, message); }
  [[noreturn]] void fail_type(std::string_view expected);

  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;
};

}  // namespace models
