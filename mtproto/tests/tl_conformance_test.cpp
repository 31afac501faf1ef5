// Our TL encoding against @mtcute/tl's writer, an independent implementation of the same
// schema: tl_conformance/mtcute_fixtures.mjs encodes the same objects in Node, and every byte
// must match; our decoder must read its bytes back to the same objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "mtproto/tests/tl_test_util.h"
#include "mtproto/tl/api/Chat.h"
#include "mtproto/tl/api/ChatPhoto.h"
#include "mtproto/tl/api/Dialog.h"
#include "mtproto/tl/api/Document.h"
#include "mtproto/tl/api/DocumentAttribute.h"
#include "mtproto/tl/api/InputChannel.h"
#include "mtproto/tl/api/InputFileLocation.h"
#include "mtproto/tl/api/InputPeer.h"
#include "mtproto/tl/api/Message.h"
#include "mtproto/tl/api/MessageAction.h"
#include "mtproto/tl/api/MessageEntity.h"
#include "mtproto/tl/api/MessageMedia.h"
#include "mtproto/tl/api/MessageReplyHeader.h"
#include "mtproto/tl/api/PasswordKdfAlgo.h"
#include "mtproto/tl/api/Peer.h"
#include "mtproto/tl/api/PeerNotifySettings.h"
#include "mtproto/tl/api/Photo.h"
#include "mtproto/tl/api/PhotoSize.h"
#include "mtproto/tl/api/RecentStory.h"
#include "mtproto/tl/api/SecurePasswordKdfAlgo.h"
#include "mtproto/tl/api/User.h"
#include "mtproto/tl/api/UserProfilePhoto.h"
#include "mtproto/tl/api/UserStatus.h"
#include "mtproto/tl/api/Username.h"
#include "mtproto/tl/api/account_Password.h"
#include "mtproto/tl/api/auth_LoginToken.h"
#include "mtproto/tl/api/functions/account_updateStatus.h"
#include "mtproto/tl/api/functions/channels_readHistory.h"
#include "mtproto/tl/api/functions/initConnection.h"
#include "mtproto/tl/api/functions/invokeWithLayer.h"
#include "mtproto/tl/api/functions/messages_getHistory.h"
#include "mtproto/tl/api/functions/updates_getState.h"
#include "mtproto/tl/api/functions/upload_getFile.h"
#include "mtproto/tl/api/messages_Dialogs.h"
#include "mtproto/tl/api/messages_Messages.h"
#include "mtproto/tl/api/storage_FileType.h"
#include "mtproto/tl/api/updates_State.h"
#include "mtproto/tl/api/upload_File.h"
#include "mtproto/tl/mt/FutureSalts.h"
#include "mtproto/tl/mt/MsgsAck.h"
#include "mtproto/tl/mt/P_Q_inner_data.h"
#include "mtproto/tl/mt/RpcError.h"
#include "mtproto/tl/mt/functions/req_DH_params.h"
#include "mtproto/tl/reader.h"
#include "mtproto/tl/writer.h"

namespace mtproto::tl {
namespace {

using testing::hex;
using testing::pattern;
using testing::peer_user;
using testing::unhex;

Ptr<Peer> peer_channel() {
  auto peer = make<peerChannel>();
  peer->channel_id = 2002;
  return peer;
}

Ptr<Photo> sample_photo() {
  auto stripped = make<photoStrippedSize>();
  stripped->type = "i";
  stripped->bytes = pattern(40, 3);
  auto size = make<photoSize>();
  size->type = "m";
  size->w = 320;
  size->h = 240;
  size->size = 12345;
  auto cached = make<photoCachedSize>();
  cached->type = "s";
  cached->w = 90;
  cached->h = 60;
  cached->bytes = pattern(17, 9);
  auto progressive = make<photoSizeProgressive>();
  progressive->type = "y";
  progressive->w = 1280;
  progressive->h = 960;
  progressive->sizes = {1000, 5000, 20000};
  auto result = make<photo>();
  result->has_stickers = true;
  result->id = 5000000000000000001;
  result->access_hash = -7000000000000000002;
  result->file_reference = pattern(5, 1);
  result->date = 1700000000;
  result->sizes = {stripped, size, cached, progressive};
  result->dc_id = 2;
  return result;
}

Ptr<Document> sample_document() {
  auto thumb = make<photoStrippedSize>();
  thumb->type = "i";
  thumb->bytes = pattern(12, 30);
  auto video = make<documentAttributeVideo>();
  video->supports_streaming = true;
  video->duration = 12.75;
  video->w = 1920;
  video->h = 1080;
  auto filename = make<documentAttributeFilename>();
  filename->file_name = "clip ünïcödé.mp4";
  auto audio = make<documentAttributeAudio>();
  audio->voice = true;
  audio->duration = 3;
  audio->waveform = pattern(6, 40);
  auto result = make<document>();
  result->id = 6000000000000000003;
  result->access_hash = 4000000000000000004;
  result->file_reference = pattern(3, 20);
  result->date = 1700000100;
  result->mime_type = "video/mp4";
  result->size = 1048576 * 3 + 17;
  result->thumbs = std::vector<Ptr<PhotoSize>>{thumb};
  result->dc_id = 4;
  result->attributes = {video, filename, audio};
  return result;
}

Ptr<Message> sample_message() {
  auto reply = make<messageReplyHeader>();
  reply->reply_to_msg_id = 4200;
  reply->reply_to_peer_id = peer_user(1001);
  reply->quote_text = "quoted";
  auto media = make<messageMediaPhoto>();
  media->spoiler = true;
  media->photo = sample_photo();
  media->ttl_seconds = 30;
  auto bold = make<messageEntityBold>();
  bold->offset = 0;
  bold->length = 5;
  auto link = make<messageEntityTextUrl>();
  link->offset = 7;
  link->length = 3;
  link->url = "https://example.org/";
  auto result = make<message>();
  result->out = true;
  result->pinned = true;
  result->id = 4242;
  result->from_id = peer_user(1001);
  result->peer_id = peer_channel();
  result->reply_to = reply;
  result->date = 1700000200;
  result->message = "Hello, мир! 👋";
  result->media = media;
  result->entities = std::vector<Ptr<MessageEntity>>{bold, link};
  result->views = 77;
  result->forwards = 5;
  result->edit_date = 1700000300;
  result->grouped_id = -42;
  result->offline = true;
  result->from_rank = "admin";
  return result;
}

Ptr<Message> sample_document_message() {
  auto media = make<messageMediaDocument>();
  media->video = true;
  media->document = sample_document();
  auto result = make<message>();
  result->id = 4243;
  result->peer_id = peer_user(1001);
  result->date = 1700000400;
  result->media = media;
  return result;
}

Ptr<Message> sample_service_message() {
  auto action = make<messageActionChatCreate>();
  action->title = "Group";
  action->users = {1001, 1002};
  auto chat_peer = make<peerChat>();
  chat_peer->chat_id = 303;
  auto result = make<messageService>();
  result->out = true;
  result->id = 4244;
  result->from_id = peer_user(1001);
  result->peer_id = chat_peer;
  result->date = 1700000500;
  result->action = action;
  return result;
}

Ptr<Message> sample_message_empty(std::int32_t id, bool with_peer) {
  auto result = make<messageEmpty>();
  result->id = id;
  if (with_peer) result->peer_id = peer_user(1001);
  return result;
}

Ptr<User> sample_user() {
  auto photo = make<userProfilePhoto>();
  photo->has_video = true;
  photo->photo_id = 99;
  photo->stripped_thumb = pattern(4, 1);
  photo->dc_id = 2;
  auto status = make<userStatusOnline>();
  status->expires = 1700009999;
  auto name = make<username>();
  name->active = true;
  name->username = "ada";
  auto story = make<recentStory>();
  story->live = true;
  story->max_id = 5;
  auto result = make<user>();
  result->self = true;
  result->contact = true;
  result->bot = true;
  result->bot_info_version = 3;
  result->premium = true;
  result->id = 1001;
  result->access_hash = 1234567890123456789;
  result->first_name = "Ada";
  result->last_name = "Lovelace";
  result->username = "ada";
  result->phone = "15550001";
  result->photo = photo;
  result->status = status;
  result->lang_code = "en";
  result->usernames = std::vector<Ptr<Username>>{name};
  result->stories_max_id = story;
  return result;
}

Ptr<Chat> sample_channel() {
  auto result = make<channel>();
  result->megagroup = true;
  result->signatures = true;
  result->id = 2002;
  result->access_hash = -1;
  result->title = "Engineers";
  result->username = "engineers";
  result->photo = make<chatPhotoEmpty>();
  result->date = 1600000000;
  result->participants_count = 512;
  result->stories_hidden = true;
  return result;
}

Ptr<Chat> sample_chat() {
  auto result = make<chat>();
  result->id = 303;
  result->title = "Group";
  result->photo = make<chatPhotoEmpty>();
  result->participants_count = 3;
  result->date = 1600000001;
  result->version = 1;
  return result;
}

Ptr<Dialog> sample_dialog() {
  auto settings = make<peerNotifySettings>();
  settings->show_previews = true;
  settings->silent = false;
  settings->mute_until = 0;
  auto result = make<dialog>();
  result->pinned = true;
  result->peer = peer_channel();
  result->top_message = 4242;
  result->read_inbox_max_id = 4240;
  result->read_outbox_max_id = 4241;
  result->unread_count = 2;
  result->unread_reactions_count = 1;
  result->notify_settings = settings;
  result->pts = 900;
  result->folder_id = 1;
  return result;
}

Ptr<Object> sample_password() {
  auto algo = make<passwordKdfAlgoSHA256SHA256PBKDF2HMACSHA512iter100000SHA256ModPow>();
  algo->salt1 = pattern(40, 1);
  algo->salt2 = pattern(16, 2);
  algo->g = 3;
  algo->p = pattern(256, 3);
  auto secure = make<securePasswordKdfAlgoPBKDF2HMACSHA512iter100000>();
  secure->salt = pattern(8, 5);
  auto result = make<account_password>();
  result->has_password = true;
  result->has_recovery = true;
  result->current_algo = algo;
  result->srp_B = pattern(256, 4);
  result->srp_id = -8000000000000000005;
  result->hint = "my hint";
  result->new_algo = make<passwordKdfAlgoUnknown>();
  result->new_secure_algo = secure;
  result->secure_random = pattern(32, 6);
  return result;
}

Ptr<Object> sample_invoke_with_layer() {
  auto init = make<initConnection>();
  init->api_id = 12345;
  init->device_model = "vintorak CLI / MCP";
  init->system_version = "Linux 6.1";
  init->app_version = "0.1.0";
  init->system_lang_code = "en";
  init->lang_code = "en";
  init->query = make<updates_getState>();
  auto result = make<invokeWithLayer>();
  result->layer = kLayer;
  result->query = init;
  return result;
}

struct Fixture {
  Ptr<Object> object;
  // Spot checks on the object decoded from mtcute's bytes, by field name.
  std::function<void(const Ptr<Object>&)> check;
};

std::map<std::string, Fixture> fixtures() {
  std::map<std::string, Fixture> all;
  all["message"] = {sample_message(), [](const Ptr<Object>& decoded) {
                      const auto* m = as<message>(decoded);
                      ASSERT_NE(m, nullptr);
                      EXPECT_EQ(m->message, "Hello, мир! 👋");
                      EXPECT_EQ(m->grouped_id, -42);
                      EXPECT_EQ(m->views, 77);
                      EXPECT_EQ(m->from_rank, "admin");
                      EXPECT_TRUE(m->out && m->pinned && m->offline && !m->silent);
                      ASSERT_NE(as<messageReplyHeader>(m->reply_to), nullptr);
                      EXPECT_EQ(as<messageReplyHeader>(m->reply_to)->reply_to_msg_id, 4200);
                      const auto* media = as<messageMediaPhoto>(m->media);
                      ASSERT_NE(media, nullptr);
                      const auto* p = as<photo>(media->photo);
                      ASSERT_NE(p, nullptr);
                      ASSERT_EQ(p->sizes.size(), 4u);
                      const auto* progressive = as<photoSizeProgressive>(p->sizes[3]);
                      ASSERT_NE(progressive, nullptr);
                      EXPECT_EQ(progressive->sizes, (std::vector<std::int32_t>{1000, 5000, 20000}));
                      ASSERT_TRUE(m->entities.has_value());
                      EXPECT_EQ(as<messageEntityTextUrl>((*m->entities)[1])->url,
                                "https://example.org/");
                    }};
  all["document_message"] = {sample_document_message(), [](const Ptr<Object>& decoded) {
                               const auto* m = as<message>(decoded);
                               ASSERT_NE(m, nullptr);
                               const auto* media = as<messageMediaDocument>(m->media);
                               ASSERT_NE(media, nullptr);
                               const auto* d = as<document>(media->document);
                               ASSERT_NE(d, nullptr);
                               EXPECT_EQ(d->size, 1048576 * 3 + 17);
                               const auto* video = as<documentAttributeVideo>(d->attributes[0]);
                               ASSERT_NE(video, nullptr);
                               EXPECT_DOUBLE_EQ(video->duration, 12.75);
                               EXPECT_EQ(as<documentAttributeFilename>(d->attributes[1])->file_name,
                                         "clip ünïcödé.mp4");
                               EXPECT_TRUE(as<documentAttributeAudio>(d->attributes[2])->voice);
                             }};
  all["service_message"] = {sample_service_message(), [](const Ptr<Object>& decoded) {
                              const auto* m = as<messageService>(decoded);
                              ASSERT_NE(m, nullptr);
                              const auto* action = as<messageActionChatCreate>(m->action);
                              ASSERT_NE(action, nullptr);
                              EXPECT_EQ(action->title, "Group");
                              EXPECT_EQ(action->users, (std::vector<std::int64_t>{1001, 1002}));
                            }};
  all["message_empty"] = {sample_message_empty(7, true), nullptr};
  all["user"] = {sample_user(), [](const Ptr<Object>& decoded) {
                   const auto* u = as<user>(decoded);
                   ASSERT_NE(u, nullptr);
                   EXPECT_TRUE(u->bot && u->self && u->premium && !u->deleted);
                   EXPECT_EQ(u->bot_info_version, 3);
                   EXPECT_EQ(u->username, "ada");
                   ASSERT_TRUE(u->usernames.has_value());
                   EXPECT_EQ(as<username>((*u->usernames)[0])->username, "ada");
                 }};
  all["channel"] = {sample_channel(), [](const Ptr<Object>& decoded) {
                      const auto* c = as<channel>(decoded);
                      ASSERT_NE(c, nullptr);
                      EXPECT_TRUE(c->megagroup && !c->broadcast);
                      EXPECT_EQ(c->access_hash, -1);
                      EXPECT_EQ(c->participants_count, 512);
                    }};
  all["dialog"] = {sample_dialog(), nullptr};
  {
    auto slice = make<messages_dialogsSlice>();
    slice->count = 345;
    slice->dialogs = {sample_dialog()};
    slice->messages = {sample_message(), sample_service_message()};
    slice->chats = {sample_channel(), sample_chat()};
    slice->users = {sample_user()};
    all["dialogs_slice"] = {slice, [](const Ptr<Object>& decoded) {
                              const auto* s = as<messages_dialogsSlice>(decoded);
                              ASSERT_NE(s, nullptr);
                              EXPECT_EQ(s->count, 345);
                              ASSERT_EQ(s->chats.size(), 2u);
                              EXPECT_EQ(s->chats[1]->tl_id(), chat::kId);
                            }};
  }
  {
    auto page = make<messages_channelMessages>();
    page->inexact = true;
    page->pts = 901;
    page->count = 1000;
    page->offset_id_offset = 10;
    page->messages = {sample_message(), sample_document_message()};
    page->chats = {sample_channel()};
    page->users = {sample_user()};
    all["channel_messages"] = {page, nullptr};
  }
  {
    auto page = make<messages_messages>();
    page->messages = {sample_document_message(), sample_message_empty(8, false)};
    page->users = {sample_user()};
    all["messages_messages"] = {page, nullptr};
  }
  {
    auto file = make<upload_file>();
    file->type = make<storage_fileJpeg>();
    file->mtime = 1700000600;
    file->bytes = pattern(300, 11);
    all["upload_file"] = {file, [](const Ptr<Object>& decoded) {
                            ASSERT_NE(as<upload_file>(decoded), nullptr);
                            EXPECT_EQ(as<upload_file>(decoded)->bytes, pattern(300, 11));
                          }};
  }
  {
    auto state = make<updates_state>();
    state->pts = 1;
    state->qts = 2;
    state->date = 1700000700;
    state->seq = 3;
    state->unread_count = 4;
    all["updates_state"] = {state, nullptr};
  }
  {
    auto token = make<auth_loginToken>();
    token->expires = 1700000800;
    token->token = pattern(32, 50);
    all["login_token"] = {token, nullptr};
    auto migrate = make<auth_loginTokenMigrateTo>();
    migrate->dc_id = 4;
    migrate->token = pattern(20, 60);
    all["login_token_migrate"] = {migrate, nullptr};
  }
  all["account_password"] = {
      sample_password(), [](const Ptr<Object>& decoded) {
        const auto* p = as<account_password>(decoded);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->has_password);
        ASSERT_TRUE(p->srp_B.has_value());
        EXPECT_EQ(p->srp_B->size(), 256u);
        EXPECT_NE(
            as<passwordKdfAlgoSHA256SHA256PBKDF2HMACSHA512iter100000SHA256ModPow>(p->current_algo),
            nullptr);
      }};
  {
    auto peer = make<inputPeerChannel>();
    peer->channel_id = 2002;
    peer->access_hash = -1;
    auto request = make<messages_getHistory>();
    request->peer = peer;
    request->offset_id = 4242;
    request->add_offset = -1;
    request->limit = 100;
    all["get_history"] = {request, nullptr};
  }
  {
    auto location = make<inputDocumentFileLocation>();
    location->id = 6000000000000000003;
    location->access_hash = 4000000000000000004;
    location->file_reference = pattern(3, 20);
    auto request = make<upload_getFile>();
    request->location = location;
    request->offset = 524288 * 3;
    request->limit = 524288;
    all["get_file"] = {request, nullptr};
  }
  all["invoke_with_layer"] = {sample_invoke_with_layer(), [](const Ptr<Object>& decoded) {
                                const auto* wrapper = as<invokeWithLayer>(decoded);
                                ASSERT_NE(wrapper, nullptr);
                                EXPECT_EQ(wrapper->layer, 223);
                                const auto* init = as<initConnection>(wrapper->query);
                                ASSERT_NE(init, nullptr);
                                EXPECT_EQ(init->device_model, "vintorak CLI / MCP");
                                EXPECT_NE(as<updates_getState>(init->query), nullptr);
                              }};
  {
    auto channel_ref = make<inputChannel>();
    channel_ref->channel_id = 2002;
    channel_ref->access_hash = 5;
    auto request = make<channels_readHistory>();
    request->channel = channel_ref;
    request->max_id = 4242;
    all["read_history"] = {request, nullptr};
    auto status = make<account_updateStatus>();
    status->offline = true;
    all["update_status"] = {status, nullptr};
  }
  {
    auto salts = make<mt::future_salts>();
    salts->req_msg_id = 7000000000000000006;
    salts->now = 1700000900;
    salts->salts.resize(2);
    salts->salts[0].valid_since = 1;
    salts->salts[0].valid_until = 2;
    salts->salts[0].salt = 3;
    salts->salts[1].valid_since = 4;
    salts->salts[1].valid_until = 5;
    salts->salts[1].salt = -6;
    all["future_salts"] = {salts, [](const Ptr<Object>& decoded) {
                             const auto* s = as<mt::future_salts>(decoded);
                             ASSERT_NE(s, nullptr);
                             ASSERT_EQ(s->salts.size(), 2u);
                             EXPECT_EQ(s->salts[1].salt, -6);
                           }};
  }
  {
    auto request = make<mt::req_DH_params>();
    const Bytes nonce = pattern(16, 70);
    const Bytes server_nonce = pattern(16, 90);
    std::copy(nonce.begin(), nonce.end(), request->nonce.begin());
    std::copy(server_nonce.begin(), server_nonce.end(), request->server_nonce.begin());
    request->p = pattern(4, 1);
    request->q = pattern(4, 2);
    request->public_key_fingerprint = -3414540481677951611;
    request->encrypted_data = pattern(256, 8);
    all["req_dh_params"] = {request, nullptr};
  }
  {
    auto inner = make<mt::p_q_inner_data_dc>();
    inner->pq = pattern(8, 1);
    inner->p = pattern(4, 2);
    inner->q = pattern(4, 3);
    const Bytes nonce = pattern(16, 4);
    const Bytes server_nonce = pattern(16, 5);
    const Bytes new_nonce = pattern(32, 6);
    std::copy(nonce.begin(), nonce.end(), inner->nonce.begin());
    std::copy(server_nonce.begin(), server_nonce.end(), inner->server_nonce.begin());
    std::copy(new_nonce.begin(), new_nonce.end(), inner->new_nonce.begin());
    inner->dc = -2;
    all["p_q_inner_data"] = {inner, nullptr};
  }
  {
    auto error = make<mt::rpc_error>();
    error->error_code = 420;
    error->error_message = "FLOOD_WAIT_3";
    all["rpc_error"] = {error, nullptr};
    auto ack = make<mt::msgs_ack>();
    ack->msg_ids = {1, -2};
    all["msgs_ack"] = {ack, nullptr};
  }
  return all;
}

// name → hex, from the Node script run with the pinned packages.
const std::map<std::string, std::string>& mtcute_encodings() {
  static const std::map<std::string, std::string> encodings = [] {
    std::map<std::string, std::string> result;
    const std::string command = std::string("'") + VINTORAK_NODE + "' '" + VINTORAK_SOURCE_DIR +
                                "/mtproto/tests/tl_conformance/mtcute_fixtures.mjs'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    std::string output;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    if (pclose(pipe) != 0) return result;
    // The script prints one flat JSON object of strings: {"name":"hex",...}.
    std::size_t pos = 0;
    while ((pos = output.find('"', pos)) != std::string::npos) {
      const std::size_t name_end = output.find('"', pos + 1);
      const std::size_t value_start = output.find('"', name_end + 1);
      const std::size_t value_end = output.find('"', value_start + 1);
      if (value_end == std::string::npos) break;
      result[output.substr(pos + 1, name_end - pos - 1)] =
          output.substr(value_start + 1, value_end - value_start - 1);
      pos = value_end + 1;
    }
    return result;
  }();
  return encodings;
}

TEST(TlConformance, EncodesByteForByteLikeMtcute) {
  const auto& expected = mtcute_encodings();
  const auto all = fixtures();
  ASSERT_EQ(expected.size(), all.size()) << "the Node fixture script failed or lists other names";
  for (const auto& [name, fixture] : all) {
    ASSERT_TRUE(expected.count(name)) << name;
    EXPECT_EQ(hex(serialize(*fixture.object)), expected.at(name)) << name;
  }
}

TEST(TlConformance, DecodesMtcuteBytes) {
  const auto& expected = mtcute_encodings();
  ASSERT_FALSE(expected.empty()) << "the Node fixture script failed";
  for (const auto& [name, fixture] : fixtures()) {
    SCOPED_TRACE(name);
    const Bytes data = unhex(expected.at(name));
    Reader reader(data);
    const Ptr<Object> decoded = read_object(reader);
    EXPECT_TRUE(reader.at_end());
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->tl_id(), fixture.object->tl_id());
    EXPECT_EQ(hex(serialize(*decoded)), expected.at(name));
    if (fixture.check) fixture.check(decoded);
  }
}

TEST(TlConformance, DecodesTypedAnswers) {
  const auto& expected = mtcute_encodings();
  ASSERT_FALSE(expected.empty()) << "the Node fixture script failed";
  // What the network layer does with an answer: decode it as the request's Result.
  const auto page = decode_result<messages_getHistory>(unhex(expected.at("channel_messages")));
  const auto* channel_page = as<messages_channelMessages>(page);
  ASSERT_NE(channel_page, nullptr);
  EXPECT_TRUE(channel_page->inexact);
  EXPECT_EQ(channel_page->messages.size(), 2u);
  const auto file = decode_result<upload_getFile>(unhex(expected.at("upload_file")));
  ASSERT_NE(as<upload_file>(file), nullptr);
  EXPECT_EQ(decode_result<updates_getState>(unhex(expected.at("updates_state")))->tl_id(),
            updates_state::kId);
  EXPECT_TRUE(decode_result<account_updateStatus>(unhex("b5757299")));
}

}  // namespace
}  // namespace mtproto::tl
