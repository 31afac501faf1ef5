#pragma once

// Fuzz targets: each takes any bytes and feeds them to one decoder of outside input the way
// the program does, catching only the failures the program catches there. Anything else (a
// crash, an exception of another kind, a broken property checked with fuzz_check) is a finding.
// Built twice: with clang and libFuzzer (one executable per target, VINTORAK_FUZZ), and with
// the program's compiler into fuzz_replay, which runs every committed corpus file as a test.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace fuzz {

using Input = std::span<const std::uint8_t>;

void tl_object(Input data);          // any bytes as any boxed TL object, container or answer
void frame_reader(Input data);       // the transport's frame reader, in any chunks
void obfuscated_stream(Input data);  // the obfuscated codec both ways, in any pieces
void tokens(Input data);             // continuation and asset tokens
void request_json(Input data);       // the MCP tools' request records from a JSON text
void terminal_input(Input data);     // the terminal UI's key, mouse and paste decoder
void dotenv(Input data);             // the `.env` reader
void mcp_line(Input data);           // the MCP server's line framing and message parser

struct Target {
  std::string_view name;
  void (*run)(Input);
};

inline constexpr Target kTargets[] = {
    {"tl_object", tl_object},
    {"frame_reader", frame_reader},
    {"obfuscated_stream", obfuscated_stream},
    {"tokens", tokens},
    {"request_json", request_json},
    {"terminal_input", terminal_input},
    {"dotenv", dotenv},
    {"mcp_line", mcp_line},
};

// Stops the run with `what` on stderr when a property of the decoder does not hold.
void fuzz_check(bool holds, const char* what);

// Splits the input into pieces whose sizes come from its own bytes, for decoders fed in pieces.
class Chunks {
 public:
  explicit Chunks(Input data) : data_(data) {}
  bool done() const { return position_ >= data_.size(); }
  // The next piece: its first byte tells its size (1 to 64 bytes; fewer at the end).
  Input next();

 private:
  Input data_;
  std::size_t position_ = 0;
};

}  // namespace fuzz
