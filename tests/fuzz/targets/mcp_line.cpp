// The MCP server's stdio stream: any bytes cut into lines, in pieces of any size as reads
// return them, and each line classified as a JSON-RPC message and answered. The pieces must
// give the lines the whole stream gives, and those must be the stream's lines, each one longer
// than the limit marked as such instead; every answer must be one line of JSON that reads back,
// echoing the request's id.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz/targets.h"
#include "mcp/protocol/lines.h"
#include "mcp/protocol/messages.h"
#include "mcp/protocol/rpc_error.h"

namespace fuzz {
namespace {

using mcp::protocol::Line;
using mcp::protocol::LineSplitter;
using mcp::protocol::OverlongLine;
using nlohmann::json;

std::string_view text_of(Input bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Small, so that inputs of a few KiB reach the limit often.
constexpr std::size_t kLimit = 256;

std::vector<Line> split(Input stream, bool in_pieces) {
  LineSplitter splitter(kLimit);
  std::vector<Line> lines;
  const auto take = [&lines](std::vector<Line> more) {
    for (Line& line : more) lines.push_back(std::move(line));
  };
  if (in_pieces) {
    Chunks chunks(stream);
    while (!chunks.done()) take(splitter.feed(text_of(chunks.next())));
  } else {
    take(splitter.feed(text_of(stream)));
  }
  take(splitter.finish());
  return lines;
}

// The stream's lines cut the plain way: at each newline, the last one only when not empty.
std::vector<Line> expected_lines(std::string_view stream) {
  std::vector<Line> lines;
  while (!stream.empty()) {
    const std::size_t newline = stream.find('\n');
    const std::string_view line = stream.substr(0, newline);
    if (line.size() > kLimit) {
      lines.emplace_back(OverlongLine{});
    } else {
      lines.emplace_back(std::string(line));
    }
    if (newline == std::string_view::npos) break;
    stream.remove_prefix(newline + 1);
  }
  return lines;
}

json answer_reads_back(const std::string& line) {
  fuzz_check(line.find('\n') == std::string::npos, "an answer spans more than one line");
  try {
    return json::parse(line);
  } catch (const json::exception&) {
    fuzz_check(false, "an answer is not JSON");
  }
  return {};
}

void answer(const std::string& line) {
  const mcp::protocol::Message message = mcp::protocol::parse_message(line);
  if (const auto* malformed = std::get_if<mcp::protocol::Malformed>(&message)) {
    const json back = answer_reads_back(mcp::protocol::error_line(
        malformed->id, mcp::protocol::RpcError(malformed->code, malformed->message)));
    fuzz_check(back.contains("id") == malformed->id.has_value(), "an error answer's id changed");
  } else if (const auto* request = std::get_if<mcp::protocol::Request>(&message)) {
    fuzz_check(request->id.is_string() || request->id.is_number_integer(), "an unusable id");
    // The request's own params as the result: any JSON the peer sent must be written back
    // as one valid line, whatever its strings hold.
    const json back = answer_reads_back(mcp::protocol::result_line(request->id, request->params));
    fuzz_check(back.at("id") == request->id, "a result answer's id changed");
  }
}

}  // namespace

void mcp_line(Input data) {
  const std::vector<Line> lines = split(data, false);
  fuzz_check(split(data, true) == lines, "pieces and the whole stream give different lines");
  fuzz_check(lines == expected_lines(text_of(data)), "the lines are not the stream's");
  for (const Line& line : lines) {
    if (const auto* text = std::get_if<std::string>(&line)) answer(*text);
  }
}

}  // namespace fuzz
