// Cost of turning one full history page (200 messages: text, photos, documents and service
// events, with their senders in the answer's peer map) into message records, asset IDs
// included, and of printing that page as JSON. A read builds and prints one such page per call.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "models/json_writer.h"
#include "models/message_records.h"
#include "mtproto/tl/api/Document.h"
#include "mtproto/tl/api/DocumentAttribute.h"
#include "mtproto/tl/api/MessageAction.h"
#include "mtproto/tl/api/MessageMedia.h"
#include "mtproto/tl/api/Photo.h"
#include "mtproto/tl/api/PhotoSize.h"
#include "service/messages/message_from_tl.h"
#include "support/tl_builders.h"

namespace {

namespace tl = mtproto::tl;

tl::Ptr<tl::MessageMedia> photo_media(std::int64_t id) {
  auto photo = tl::make<tl::photo>();
  photo->id = id;
  auto stripped = tl::make<tl::photoStrippedSize>();
  stripped->bytes.assign(120, 1);
  photo->sizes.push_back(stripped);
  for (int side : {320, 800, 1280}) {
    auto size = tl::make<tl::photoSize>();
    size->w = side;
    size->h = side * 3 / 4;
    size->size = side * 60;
    photo->sizes.push_back(size);
  }
  auto media = tl::make<tl::messageMediaPhoto>();
  media->photo = photo;
  return media;
}

tl::Ptr<tl::MessageMedia> document_media(std::int64_t id) {
  auto document = tl::make<tl::document>();
  document->id = id;
  document->mime_type = "video/mp4";
  document->size = 12345678;
  auto video = tl::make<tl::documentAttributeVideo>();
  video->duration = 12.5;
  video->w = 1920;
  video->h = 1080;
  auto name = tl::make<tl::documentAttributeFilename>();
  name->file_name = "holiday.mp4";
  document->attributes = {video, name};
  auto media = tl::make<tl::messageMediaDocument>();
  media->document = document;
  return media;
}

std::vector<tl::Ptr<tl::Message>> history_page() {
  std::vector<tl::Ptr<tl::Message>> page;
  for (int i = 0; i < 200; ++i) {
    const auto from = test_support::peer_user(1000 + i % 20);
    const auto peer = test_support::peer_channel(77);
    if (i % 10 == 9) {
      auto message = tl::make<tl::messageService>();
      message->id = 5000 - i;
      message->date = 1700000000 - i * 60;
      message->from_id = from;
      message->peer_id = peer;
      auto action = tl::make<tl::messageActionChatEditTitle>();
      action->title = "Книжный клуб " + std::to_string(i);
      message->action = action;
      page.push_back(message);
      continue;
    }
    auto message = tl::make<tl::message>();
    message->id = 5000 - i;
    message->date = 1700000000 - i * 60;
    message->from_id = from;
    message->peer_id = peer;
    message->message = "Сообщение номер " + std::to_string(i) + ", with some ordinary text.";
    if (i % 5 == 1) message->media = photo_media(900000 + i);
    if (i % 5 == 2) message->media = document_media(700000 + i);
    if (i % 7 == 3) message->grouped_id = 13700000000000000 + i;
    page.push_back(message);
  }
  return page;
}

service::PeerMap answer_peers() {
  std::vector<tl::Ptr<tl::User>> users;
  users.reserve(20);
  for (int i = 0; i < 20; ++i) {
    users.push_back(
        test_support::user(1000 + i, "Участник", std::to_string(i), "member_" + std::to_string(i)));
  }
  return service::PeerMap(users, {test_support::channel(77, "Group", std::nullopt, false)});
}

void BM_MessageRecordsOfOnePage(benchmark::State& state) {
  const auto page = history_page();
  const auto peers = answer_peers();
  for (auto _ : state) {
    std::vector<models::MessageRecord> records;
    records.reserve(page.size());
    for (const auto& message : page) {
      records.push_back(service::message_record("channel:77", *message, peers));
    }
    benchmark::DoNotOptimize(records.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_MessageRecordsOfOnePage);

models::MessagePage printed_page() {
  const auto peers = answer_peers();
  models::MessagePage page;
  page.chat = {"channel:77", "Group", std::nullopt, "group", 3};
  page.since = "1970-01-01T00:00:00Z";
  page.until = "2023-11-15T00:00:00Z";
  for (const auto& message : history_page()) {
    page.messages.push_back(service::message_record("channel:77", *message, peers));
  }
  return page;
}

// The command line's JSON of that page, written straight into one string.
void BM_PageJsonWritten(benchmark::State& state) {
  const models::MessagePage page = printed_page();
  for (auto _ : state) {
    std::string out;
    models::JsonWriter writer(out, models::JsonWriter::Layout::Compact);
    page.write_json(writer);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * page.messages.size()));
}
BENCHMARK(BM_PageJsonWritten);

// The same text through a tree of generic values, as MCP results are built.
void BM_PageJsonThroughTree(benchmark::State& state) {
  const models::MessagePage page = printed_page();
  for (auto _ : state) {
    const std::string out =
        page.serialize().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * page.messages.size()));
}
BENCHMARK(BM_PageJsonThroughTree);

}  // namespace

BENCHMARK_MAIN();
