// The generated encoders and decoders on the schema's awkward corners, and the decoder's
// bounds on hostile input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mtproto/error.h"
#include "mtproto/tests/tl_test_util.h"
#include "mtproto/tl/api/Message.h"
#include "mtproto/tl/api/MessageMedia.h"
#include "mtproto/tl/api/Peer.h"
#include "mtproto/tl/api/RichText.h"
#include "mtproto/tl/api/User.h"
#include "mtproto/tl/api/WallPaper.h"
#include "mtproto/tl/api/functions/messages_getHistory.h"
#include "mtproto/tl/api/messages_Messages.h"
#include "mtproto/tl/core.h"
#include "mtproto/tl/items.h"
#include "mtproto/tl/mt/RpcError.h"
#include "mtproto/tl/reader.h"
#include "mtproto/tl/writer.h"

namespace mtproto::tl {
namespace {

using ::testing::AnyOf;
using ::testing::HasSubstr;
using testing::hex;
using testing::peer_user;

// The message of `decode` failing on `data`.
template <class T>
std::string decode_error(const Bytes& data, DecodeLimits limits = {}) {
  try {
    decode<T>(data, limits);
  } catch (const mtproto::Error& error) {
    return error.joined();
  }
  return "no error";
}

TEST(TlCodec, FieldBeforeItsFlagsWordAndKeywordName) {
  auto paper = make<wallPaperNoFile>();
  paper->id = 7;
  paper->default_ = true;
  Writer expected;
  expected.write_u32(wallPaperNoFile::kId);
  expected.write_i64(7);
  expected.write_u32(1u << 1);
  EXPECT_EQ(hex(serialize(*paper)), hex(expected.data()));

  const auto decoded = decode<WallPaper>(expected.data());
  const auto* back = as<wallPaperNoFile>(decoded);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->id, 7);
  EXPECT_TRUE(back->default_);
  EXPECT_FALSE(back->dark);
  EXPECT_EQ(back->settings, nullptr);
}

TEST(TlCodec, SecondFlagsWordGovernsFieldsBeforeAndAfterIt) {
  // from_rank (flags2.12) sits before peer_id; offline (flags2.1) is a `true` flag.
  auto m = make<message>();
  m->id = 5;
  m->from_rank = "boss";
  m->offline = true;
  m->peer_id = peer_user(9);
  m->date = 100;
  m->message = "hi";
  Writer expected;
  expected.write_u32(message::kId);
  expected.write_u32(0);
  expected.write_u32((1u << 1) | (1u << 12));
  expected.write_i32(5);
  expected.write_string("boss");
  expected.write_u32(peerUser::kId);
  expected.write_i64(9);
  expected.write_i32(100);
  expected.write_string("hi");
  EXPECT_EQ(hex(serialize(*m)), hex(expected.data()));

  const auto decoded = decode<Message>(expected.data());
  const auto* back = as<message>(decoded);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->from_rank, "boss");
  EXPECT_TRUE(back->offline);
  EXPECT_FALSE(back->out);
  EXPECT_FALSE(back->views.has_value());
  EXPECT_EQ(back->media, nullptr);
}

TEST(TlCodec, SharedFlagBitWritesAnAbsentSiblingAsZero) {
  // user.bot and user.bot_info_version share flags.14: setting one must still give valid TL.
  auto u = make<user>();
  u->bot = true;
  u->id = 1;
  const auto decoded = decode<User>(serialize(*u));
  const auto* back = as<user>(decoded);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->bot);
  EXPECT_EQ(back->bot_info_version, 0);
}

TEST(TlCodec, OptionalVectorPresentButEmptyKeepsItsFlag) {
  auto m = make<message>();
  m->peer_id = peer_user(1);
  m->entities = std::vector<Ptr<MessageEntity>>{};
  const auto decoded = decode<Message>(serialize(*m));
  const auto* back = as<message>(decoded);
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(back->entities.has_value());
  EXPECT_TRUE(back->entities->empty());
}

TEST(TlCodec, BytesLengthPrefixes) {
  struct Case {
    std::size_t length;
    std::string prefix;
    std::size_t encoded;
  };
  for (const Case& c : std::vector<Case>{{0, "00", 4},
                                         {3, "03", 4},
                                         {253, "fd", 256},
                                         {254, "fefe0000", 260},
                                         {70000, "fe701101", 70004}}) {
    Writer writer;
    const Bytes value = testing::pattern(c.length, 1);
    writer.write_bytes(value);
    EXPECT_EQ(writer.size(), c.encoded) << c.length;
    EXPECT_EQ(hex(writer.data()).substr(0, c.prefix.size()), c.prefix) << c.length;
    Reader reader(writer.data());
    EXPECT_EQ(reader.read_bytes(), value) << c.length;
    EXPECT_TRUE(reader.at_end()) << c.length;
  }
}

// The padding after a string or bytes value is part of it: a value whose padding is cut off
// ends early, whatever its length prefix, and the reader never steps past its data.
TEST(TlCodec, BytesWhosePaddingIsCutOffEndEarly) {
  for (const char* data :
       {"0161", "016162", "0461626364", "fe0500006162636465", "fe05000061626364656667"}) {
    SCOPED_TRACE(data);
    const Bytes bytes = testing::unhex(data);
    for (const bool as_string : {false, true}) {
      Reader reader(bytes);
      try {
        if (as_string) {
          reader.read_string();
        } else {
          reader.read_bytes();
        }
        ADD_FAILURE() << "read";
      } catch (const mtproto::Error& error) {
        EXPECT_EQ(error.joined(), "Cannot decode TL data: data ends early");
      }
      EXPECT_EQ(reader.remaining(), bytes.size());
    }
  }
}

TEST(TlCodec, RequiredFieldLeftUnsetIsNamedWhenEncoding) {
  messages_getHistory request;
  try {
    serialize(request);
    FAIL() << "a missing peer was encoded";
  } catch (const mtproto::Error& error) {
    EXPECT_THAT(error.joined(), HasSubstr("messages.getHistory.peer"));
  }
}

TEST(TlCodec, UnknownConstructorIsNamedWithItsParent) {
  auto m = make<message>();
  m->peer_id = peer_user(1);
  m->media = make<messageMediaEmpty>();
  Bytes data = serialize(*m);
  // Replace the media's constructor ID.
  Writer media_id;
  media_id.write_u32(messageMediaEmpty::kId);
  const std::string needle = hex(media_id.data());
  const std::size_t at = hex(data).find(needle) / 2;
  data[at] = 0xef;
  data[at + 1] = 0xbe;
  data[at + 2] = 0xad;
  data[at + 3] = 0xde;
  const std::string error = decode_error<Message>(data);
  EXPECT_THAT(error, HasSubstr("0xdeadbeef"));
  EXPECT_THAT(error, HasSubstr("MessageMedia"));
  EXPECT_THAT(error, HasSubstr("(message)"));
}

TEST(TlCodec, EveryTruncationFailsCleanly) {
  auto m = make<message>();
  m->id = 1;
  m->peer_id = peer_user(2);
  m->from_id = peer_user(3);
  m->message = "a message long enough to have a two-part length prefix? no, but several words";
  m->grouped_id = 4;
  auto page = make<messages_messages>();
  page->messages = {m, m};
  const Bytes full = serialize(*page);
  for (std::size_t size = 0; size < full.size(); ++size) {
    const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
    // A cut inside a vector's count is data that ends early; one after it, a count that the
    // data cannot hold.
    EXPECT_THAT(decode_error<messages_Messages>(cut),
                AnyOf(HasSubstr(": data ends early"), HasSubstr("items is longer than the data")))
        << size;
  }
  EXPECT_NO_THROW(decode<messages_Messages>(full));
  Bytes longer = full;
  longer.resize(full.size() + 4);
  EXPECT_THAT(decode_error<messages_Messages>(longer), HasSubstr("4 unread bytes"));
}

TEST(TlCodec, VectorCountBeyondTheDataFailsBeforeAllocating) {
  Writer writer;
  writer.write_u32(messages_messages::kId);
  writer.write_u32(kVectorId);
  writer.write_u32(0x7fffffff);
  EXPECT_THAT(decode_error<messages_Messages>(writer.data()), HasSubstr("longer than the data"));
}

Bytes nested_rich_text(int depth) {
  Ptr<RichText> text = make<textEmpty>();
  for (int i = 0; i < depth; ++i) {
    auto bold = make<textBold>();
    bold->text = text;
    text = bold;
  }
  return serialize(*text);
}

TEST(TlCodec, NestingDepthIsLimited) {
  EXPECT_NO_THROW(decode<RichText>(nested_rich_text(60)));
  const std::string error = decode_error<RichText>(nested_rich_text(100));
  EXPECT_THAT(error, HasSubstr("nested deeper than 64"));
  EXPECT_NO_THROW(decode<RichText>(nested_rich_text(100), DecodeLimits{.max_depth = 200}));
}

Bytes users_page_with_packed_users(const Bytes& packed_users_vector) {
  Writer writer;
  writer.write_u32(messages_messages::kId);
  for (int i = 0; i < 3; ++i) {  // messages, topics, chats
    writer.write_u32(kVectorId);
    writer.write_u32(0);
  }
  writer.write_raw(packed_users_vector);
  return writer.take();
}

TEST(TlCodec, GzipPackedStandsForAnyBoxedValue) {
  auto u = make<user>();
  u->id = 77;
  Writer users;
  users.write_vector(std::vector<Ptr<User>>{u}, &item::write_object<User>);
  const Bytes page = users_page_with_packed_users(mt::gzip_packed::pack(users.data()));
  const auto answer = decode<messages_Messages>(page);
  const auto* decoded = as<messages_messages>(answer);
  ASSERT_NE(decoded, nullptr);
  ASSERT_EQ(decoded->users.size(), 1u);
  EXPECT_EQ(as<user>(decoded->users[0])->id, 77);

  // A whole answer packed, as rpc_result carries it.
  const auto unpacked = decode<messages_Messages>(mt::gzip_packed::pack(page));
  EXPECT_EQ(as<messages_messages>(unpacked)->users.size(), 1u);
}

TEST(TlCodec, GzipPackedFailures) {
  // An answer that inflates past the limit: a gzip bomb.
  const Bytes zeros((1u << 20) + 1, 0);
  EXPECT_THAT(decode_error<messages_Messages>(mt::gzip_packed::pack(zeros),
                                              DecodeLimits{.max_inflated_bytes = 1u << 20}),
              HasSubstr("inflates past the limit"));
  const Bytes bomb = mt::gzip_packed::pack(Bytes(33u << 20, 0));
  EXPECT_THAT(decode_error<messages_Messages>(bomb), HasSubstr("inflates past the limit"));

  // The budget covers the whole decode, not each packed object on its own.
  Writer packed_empty_vector;
  packed_empty_vector.write_u32(kVectorId);
  packed_empty_vector.write_u32(0);
  Bytes padded = packed_empty_vector.data();
  padded.resize(600 * 1024, 0);  // the padding is left unread inside the packed data
  Writer twice;
  twice.write_u32(messages_messages::kId);
  for (int i = 0; i < 4; ++i) twice.write_raw(mt::gzip_packed::pack(padded));
  EXPECT_THAT(
      decode_error<messages_Messages>(twice.data(), DecodeLimits{.max_inflated_bytes = 1u << 20}),
      HasSubstr("inflates past the limit"));

  EXPECT_THAT(decode_error<messages_Messages>(
                  mt::gzip_packed::pack(mt::gzip_packed::pack(users_page_with_packed_users({})))),
              HasSubstr("gzip_packed inside gzip_packed"));

  Writer corrupt;
  corrupt.write_u32(kGzipPackedId);
  corrupt.write_bytes(testing::pattern(40, 3));
  EXPECT_THAT(decode_error<messages_Messages>(corrupt.data()), HasSubstr("not valid gzip"));

  Writer truncated;
  truncated.write_u32(kGzipPackedId);
  truncated.write_bytes(ByteView(bomb).subspan(8, 100));
  EXPECT_THAT(decode_error<messages_Messages>(truncated.data()),
              AnyOf(HasSubstr("ends early"), HasSubstr("not valid gzip")));
}

// The gzip trailer's size sizes the first chunk of output: data of every size around the chunk
// comes back whole, and a trailer that lies is still caught by zlib's own check.
TEST(TlCodec, GzipPackedOfEverySizeAroundTheChunk) {
  for (const std::size_t size : {0u, 1u, 1000u, 65535u, 65536u, 65537u, 300000u}) {
    SCOPED_TRACE(size);
    Bytes data(size);
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 7 % 251);
    EXPECT_EQ(mt::gzip_packed::unpack(mt::gzip_packed::pack(data)), data);

    const Bytes boxed = mt::gzip_packed::pack(data);
    Reader reader(boxed);
    reader.read_u32();
    const Bytes stream = reader.read_bytes();
    for (const std::uint32_t lie : {0u, 1u, 0xFFFFFFFFu, static_cast<std::uint32_t>(size + 1)}) {
      if (lie == size) continue;
      SCOPED_TRACE(lie);
      Bytes lying = stream;
      for (int i = 0; i < 4; ++i)
        lying[lying.size() - 4 + i] = static_cast<std::uint8_t>(lie >> 8 * i);
      Writer writer;
      writer.write_u32(kGzipPackedId);
      writer.write_bytes(lying);
      EXPECT_THROW(mt::gzip_packed::unpack(writer.data()), mtproto::Error);
    }
  }
}

TEST(TlCodec, StringsAreRepairedToValidUtf8) {
  Writer writer;
  writer.write_u32(peerUser::kId);  // unused: only the string below is read
  writer.write_string("ok \xC0\xAF end");
  Reader reader(writer.data());
  reader.read_u32();
  EXPECT_EQ(reader.read_string(), "ok \xEF\xBF\xBD\xEF\xBF\xBD end");
}

TEST(TlCore, ContainerAndRpcResultRoundTrip) {
  auto error = make<mt::rpc_error>();
  error->error_code = 401;
  error->error_message = "AUTH_KEY_UNREGISTERED";
  mt::rpc_result result;
  result.req_msg_id = 0x1234;
  result.result = mt::gzip_packed::pack(serialize(*error));
  Writer result_writer;
  result.tl_write(result_writer);

  mt::msg_container container;
  container.messages.push_back({.msg_id = 11, .seqno = 1, .body = result_writer.data()});
  container.messages.push_back({.msg_id = 12, .seqno = 3, .body = serialize(*peer_user(5))});
  Writer writer;
  container.tl_write(writer);

  Reader reader(writer.data());
  ASSERT_EQ(reader.read_u32(), mt::kMsgContainerId);
  mt::msg_container back;
  back.tl_read_fields(reader);
  EXPECT_TRUE(reader.at_end());
  ASSERT_EQ(back.messages.size(), 2u);
  EXPECT_EQ(back.messages[1].msg_id, 12);
  EXPECT_EQ(back.messages[1].body, serialize(*peer_user(5)));

  Reader body(back.messages[0].body);
  ASSERT_EQ(body.read_u32(), mt::kRpcResultId);
  mt::rpc_result answer;
  answer.tl_read_fields(body);
  EXPECT_EQ(answer.req_msg_id, 0x1234);
  ASSERT_EQ(answer.result_id(), mt::rpc_error::kId);
  const auto decoded = decode<mt::RpcError>(answer.result);
  EXPECT_EQ(as<mt::rpc_error>(decoded)->error_message, "AUTH_KEY_UNREGISTERED");
}

TEST(TlCore, ContainerMessageLengthMustBeSane) {
  Writer writer;
  writer.write_u32(1);  // one message
  writer.write_i64(1);
  writer.write_i32(1);
  writer.write_i32(-4);
  writer.write_u32(0);
  writer.write_u32(0);
  writer.write_u32(0);
  Reader reader(writer.data());
  mt::msg_container container;
  EXPECT_THROW(container.tl_read_fields(reader), mtproto::Error);
}

}  // namespace
}  // namespace mtproto::tl
