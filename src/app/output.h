#pragma once

#include <exception>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "models/message_records.h"
#include "mtproto/error.h"

namespace app {

// Writes `value` and a newline to stdout as one document, holding stdout for the
// whole of it: compact, or indented by two spaces when `pretty`. Invalid UTF-8 in
// strings is written as U+FFFD. Returns the first write error.
std::error_code print_json(const nlohmann::json& value, bool pretty);

// Writes help or version text to stdout and returns the exit status as print_result does: 0
// once written or when the reader has closed stdout; 1 after "Unable to write {output}
// output: ..." (`output` is "help" or "version") otherwise.
int print_display_text(std::string_view text, std::string_view output);

// The error's text followed by its causes, outermost first, joined by ": ".
std::string error_message(const std::exception& error);

// Prints the error object with `code` and the error's message (compact on stderr when
// `to_stderr`, else like print_json), ignoring write failures, and returns status 1.
int report_error(std::string_view code, const std::exception& error, bool pretty, bool to_stderr);

// What a one-shot command hands to the output: its record as a JSON value, or a message page,
// which writes its JSON text itself: it is the largest result, and a tree of values for it
// costs more than the rest of a read.
using CommandResult = std::variant<nlohmann::json, models::MessagePage>;

// Prints a command's result like print_json and returns the exit status: 0 once written or
// when the reader has closed stdout; 1 after "Unable to write JSON output: ..." otherwise.
int print_result(const CommandResult& result, bool pretty);

// A result record as a JSON value with sorted keys; a record that cannot be
// converted becomes the command's error.
template <typename Record>
nlohmann::json to_json(const Record& record) {
  try {
    return nlohmann::json(record);
  } catch (const nlohmann::json::exception& error) {
    throw mtproto::Error(error.what()).with_context("Cannot convert the result to JSON");
  }
}

}  // namespace app
