// Decoding a history page: a messages.messages answer of 100 messages with the users and
// chats that come with it, as the read command receives it.
#include <benchmark/benchmark.h>

#include <string>

#include "mtproto/tl/api/Chat.h"
#include "mtproto/tl/api/ChatPhoto.h"
#include "mtproto/tl/api/Document.h"
#include "mtproto/tl/api/DocumentAttribute.h"
#include "mtproto/tl/api/Message.h"
#include "mtproto/tl/api/MessageEntity.h"
#include "mtproto/tl/api/MessageMedia.h"
#include "mtproto/tl/api/MessageReplyHeader.h"
#include "mtproto/tl/api/Peer.h"
#include "mtproto/tl/api/Photo.h"
#include "mtproto/tl/api/PhotoSize.h"
#include "mtproto/tl/api/User.h"
#include "mtproto/tl/api/UserStatus.h"
#include "mtproto/tl/api/messages_Messages.h"
#include "mtproto/tl/writer.h"
#include "support/tl_builders.h"

namespace {

using namespace mtproto::tl;

mtproto::Bytes filler(std::size_t size, unsigned seed) {
  mtproto::Bytes data(size);
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(seed * 31 + i * 7);
  return data;
}

// Built by appending: GCC 12 warns falsely (-Wrestrict) on chained string concatenation.
std::string numbered(const char* prefix, int number, const char* suffix = "") {
  std::string text = prefix;
  text += std::to_string(number);
  text += suffix;
  return text;
}

using test_support::peer_user;

constexpr const char* kSizeTypes[] = {"m", "x", "y"};

Ptr<MessageMedia> photo_media(int i) {
  auto p = make<photo>();
  p->id = 5000000000000000000 + i;
  p->access_hash = -700000000000000000 - i;
  p->file_reference = filler(24, i);
  p->date = 1700000000 + i;
  auto stripped = make<photoStrippedSize>();
  stripped->type = std::string(1, 'i');
  stripped->bytes = filler(600, i);
  p->sizes.push_back(stripped);
  for (int s = 0; s < 3; ++s) {
    auto size = make<photoSize>();
    size->type = kSizeTypes[s];
    size->w = 320 << s;
    size->h = 240 << s;
    size->size = 20000 << s;
    p->sizes.push_back(size);
  }
  p->dc_id = 2;
  auto media = make<messageMediaPhoto>();
  media->photo = p;
  return media;
}

Ptr<MessageMedia> document_media(int i) {
  auto d = make<document>();
  d->id = 6000000000000000000 + i;
  d->access_hash = 400000000000000000 + i;
  d->file_reference = filler(24, i);
  d->date = 1700000000 + i;
  d->mime_type = "video/mp4";
  d->size = 10485760 + i;
  auto video = make<documentAttributeVideo>();
  video->supports_streaming = true;
  video->duration = 31.5;
  video->w = 1280;
  video->h = 720;
  auto name = make<documentAttributeFilename>();
  name->file_name = numbered("clip_", i, ".mp4");
  d->attributes = {video, name};
  d->dc_id = 4;
  auto media = make<messageMediaDocument>();
  media->document = d;
  return media;
}

mtproto::Bytes history_page() {
  auto page = make<messages_messages>();
  for (int i = 0; i < 100; ++i) {
    auto m = make<message>();
    m->id = 100000 + i;
    m->out = i % 3 == 0;
    m->from_id = peer_user(1000 + i % 20);
    m->peer_id = peer_user(1000);
    m->date = 1700000000 + i * 60;
    m->message = numbered("Message number ", i,
                          ": a line of ordinary chat text, long enough to look like a real one. "
                          "Ünïcödé and emoji 👋 included.");
    auto bold = make<messageEntityBold>();
    bold->offset = 0;
    bold->length = 7;
    auto url = make<messageEntityUrl>();
    url->offset = 20;
    url->length = 10;
    m->entities = std::vector<Ptr<MessageEntity>>{bold, url};
    if (i % 4 == 0) {
      auto reply = make<messageReplyHeader>();
      reply->reply_to_msg_id = 100000 + i - 1;
      m->reply_to = reply;
    }
    if (i % 5 == 0) m->media = photo_media(i);
    if (i % 7 == 0) m->media = document_media(i);
    if (i % 10 == 0) m->edit_date = 1700000000 + i * 60 + 5;
    page->messages.push_back(m);
  }
  for (int i = 0; i < 20; ++i) {
    auto u = make<user>();
    u->id = 1000 + i;
    u->access_hash = 123456789012345 + i;
    u->first_name = "User";
    u->last_name = numbered("", i);
    u->username = numbered("user", i);
    auto status = make<userStatusOffline>();
    status->was_online = 1700000000;
    u->status = status;
    page->users.push_back(u);
  }
  for (int i = 0; i < 5; ++i) {
    auto c = make<channel>();
    c->id = 2000 + i;
    c->access_hash = -1 - i;
    c->title = numbered("Channel ", i);
    c->photo = make<chatPhotoEmpty>();
    c->date = 1600000000;
    page->chats.push_back(c);
  }
  return serialize(*page);
}

void BM_DecodeHistoryPage100(benchmark::State& state) {
  const mtproto::Bytes data = history_page();
  for (auto _ : state) {
    auto page = decode<messages_Messages>(data);
    benchmark::DoNotOptimize(page);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
  state.counters["answer_bytes"] = static_cast<double>(data.size());
}
BENCHMARK(BM_DecodeHistoryPage100)->Unit(benchmark::kMicrosecond);

void BM_EncodeHistoryPage100(benchmark::State& state) {
  const auto page = decode<messages_Messages>(history_page());
  for (auto _ : state) {
    auto data = serialize(*page);
    benchmark::DoNotOptimize(data);
  }
}
BENCHMARK(BM_EncodeHistoryPage100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
