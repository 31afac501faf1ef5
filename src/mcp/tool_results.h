#pragma once

#include <asio/awaitable.hpp>
#include <exception>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

#include "mtproto/error.h"

// Tool call outcomes as MCP tool results.
namespace mcp {

// A success: the record's JSON as `structuredContent`, its compact text as the one text item.
nlohmann::json success_result(nlohmann::json structured);

// A failure: the error object with `code` and the error's message as the one text item, and
// `isError` true. It carries no `structuredContent`: some clients check structured content
// against the tool's output schema even on errors, and the error object does not match it.
nlohmann::json error_result(std::string_view code, const std::exception& error);

// The tool's argument record decoded from the call's arguments object; the decoder's error
// (mtproto::Error) passes through unchanged.
template <class Arguments>
Arguments parse_arguments(nlohmann::json arguments) {
  return Arguments::deserialize(std::move(arguments));
}

// The outcome of a service operation as a tool result: its record on success, "operation_failed"
// with the error chain when the operation failed (a record that cannot be written as JSON
// included). A broken invariant passes through.
template <class Record>
asio::awaitable<nlohmann::json> tool_result(asio::awaitable<Record> operation) {
  try {
    const Record record = co_await std::move(operation);
    co_return success_result(record.serialize());
  } catch (const std::exception& error) {
    if (!mtproto::is_operation_failure(error)) throw;
    co_return error_result("operation_failed", error);
  }
}

}  // namespace mcp
