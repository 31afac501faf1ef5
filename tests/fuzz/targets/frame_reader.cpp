// The transport's frame reader on any stream: the first byte picks the framing, the rest is the
// stream. It is read twice, whole and in pieces through read_area and commit as the connection
// reads it, and both must cut the same frames and fail at the same point.
#include <algorithm>
#include <optional>
#include <variant>
#include <vector>

#include "fuzz/targets.h"
#include "mtproto/error.h"
#include "mtproto/transport/framing.h"

namespace fuzz {
namespace {

using mtproto::transport::Frame;
using mtproto::transport::FrameReader;
using mtproto::transport::Framing;

// A read size small enough that frames longer than one read, which take a buffer of their own,
// complete within an input; and buffers small enough that fuzzing stays quick. Frames above the
// limit are reachable too.
constexpr std::size_t kReadBytes = 64;
constexpr std::size_t kMaxFrameBytes = 1024;

struct Cut {
  std::vector<Frame> frames;
  bool failed = false;
};

// Takes every complete frame; false once the reader refused the stream.
bool drain(FrameReader& reader, Cut& cut) {
  try {
    while (std::optional<Frame> frame = reader.next()) {
      if (const auto* packet = std::get_if<mtproto::transport::Packet>(&*frame)) {
        fuzz_check(packet->payload.size() >= 4 && packet->payload.size() <= kMaxFrameBytes,
                   "a packet outside the frame limits");
      }
      cut.frames.push_back(std::move(*frame));
    }
    return true;
  } catch (const mtproto::Error&) {
    cut.failed = true;
    return false;
  }
}

bool same_frames(const std::vector<Frame>& a, const std::vector<Frame>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].index() != b[i].index()) return false;
    if (const auto* packet = std::get_if<mtproto::transport::Packet>(&a[i])) {
      if (packet->payload != std::get<mtproto::transport::Packet>(b[i]).payload) return false;
    } else if (std::get<mtproto::transport::TransportError>(a[i]).code !=
               std::get<mtproto::transport::TransportError>(b[i]).code) {
      return false;
    }
  }
  return true;
}

}  // namespace

void frame_reader(Input data) {
  if (data.size() < 2) return;
  const Framing framing = static_cast<Framing>(data[0] % 3);
  // The second byte tells how the pieces are cut; the stream follows.
  const std::uint8_t piece_seed = data[1];
  const Input stream = data.subspan(2);

  FrameReader whole(framing, kMaxFrameBytes, kReadBytes);
  Cut at_once;
  whole.feed(stream);
  drain(whole, at_once);

  FrameReader pieces(framing, kMaxFrameBytes, kReadBytes);
  Cut in_pieces;
  std::size_t position = 0;
  std::size_t step = piece_seed;
  while (position < stream.size()) {
    const auto area = pieces.read_area();
    fuzz_check(!area.empty(), "an empty read area");
    step = step * 33 + 7;
    const std::size_t size = std::min({area.size(), stream.size() - position, step % 97 + 1});
    std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(position), size, area.begin());
    pieces.commit(size);
    position += size;
    if (!drain(pieces, in_pieces)) break;
  }

  fuzz_check(at_once.failed == in_pieces.failed, "pieces and the whole stream fail differently");
  fuzz_check(same_frames(at_once.frames, in_pieces.frames),
             "pieces and the whole stream give different frames");
}

}  // namespace fuzz
