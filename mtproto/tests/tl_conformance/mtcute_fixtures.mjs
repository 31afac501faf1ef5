// Encodes the conformance fixtures with @mtcute/tl's own writer (an implementation independent
// of ours) and prints {"name": "hex", ...} on stdout. tl_conformance_test.cpp builds the same
// objects with our generated code and compares the bytes.
import Long from 'long';
import { TlBinaryWriter } from '@mtcute/tl-runtime';
import writerModule from '@mtcute/tl/binary/writer.js';

const writerMap = writerModule.__tlWriterMap;

const long = (text) => Long.fromString(text);
const bytes = (length, start) => Uint8Array.from({ length }, (_, i) => (start + i * 7) & 0xff);
const text = (s) => s;

const peerUser = { _: 'peerUser', userId: 1001 };
const peerChannel = { _: 'peerChannel', channelId: 2002 };

const photo = {
  _: 'photo',
  hasStickers: true,
  id: long('5000000000000000001'),
  accessHash: long('-7000000000000000002'),
  fileReference: bytes(5, 1),
  date: 1700000000,
  sizes: [
    { _: 'photoStrippedSize', type: 'i', bytes: bytes(40, 3) },
    { _: 'photoSize', type: 'm', w: 320, h: 240, size: 12345 },
    { _: 'photoCachedSize', type: 's', w: 90, h: 60, bytes: bytes(17, 9) },
    { _: 'photoSizeProgressive', type: 'y', w: 1280, h: 960, sizes: [1000, 5000, 20000] },
  ],
  dcId: 2,
};

const document = {
  _: 'document',
  id: long('6000000000000000003'),
  accessHash: long('4000000000000000004'),
  fileReference: bytes(3, 20),
  date: 1700000100,
  mimeType: 'video/mp4',
  size: 1048576 * 3 + 17,
  thumbs: [{ _: 'photoStrippedSize', type: 'i', bytes: bytes(12, 30) }],
  dcId: 4,
  attributes: [
    { _: 'documentAttributeVideo', supportsStreaming: true, duration: 12.75, w: 1920, h: 1080 },
    { _: 'documentAttributeFilename', fileName: text('clip ünïcödé.mp4') },
    { _: 'documentAttributeAudio', voice: true, duration: 3, waveform: bytes(6, 40) },
  ],
};

const message = {
  _: 'message',
  out: true,
  pinned: true,
  id: 4242,
  fromId: peerUser,
  peerId: peerChannel,
  replyTo: { _: 'messageReplyHeader', replyToMsgId: 4200, replyToPeerId: peerUser, quoteText: 'quoted' },
  date: 1700000200,
  message: text('Hello, мир! 👋'),
  media: { _: 'messageMediaPhoto', spoiler: true, photo, ttlSeconds: 30 },
  entities: [
    { _: 'messageEntityBold', offset: 0, length: 5 },
    { _: 'messageEntityTextUrl', offset: 7, length: 3, url: 'https://example.org/' },
  ],
  views: 77,
  forwards: 5,
  editDate: 1700000300,
  groupedId: long('-42'),
  offline: true,
  fromRank: 'admin',
};

const documentMessage = {
  _: 'message',
  id: 4243,
  peerId: peerUser,
  date: 1700000400,
  message: '',
  media: { _: 'messageMediaDocument', video: true, document },
};

const serviceMessage = {
  _: 'messageService',
  out: true,
  id: 4244,
  fromId: peerUser,
  peerId: { _: 'peerChat', chatId: 303 },
  date: 1700000500,
  action: { _: 'messageActionChatCreate', title: 'Group', users: [1001, 1002] },
};

const user = {
  _: 'user',
  self: true,
  contact: true,
  bot: true,
  botInfoVersion: 3,
  premium: true,
  id: 1001,
  accessHash: long('1234567890123456789'),
  firstName: 'Ada',
  lastName: 'Lovelace',
  username: 'ada',
  phone: '15550001',
  photo: { _: 'userProfilePhoto', hasVideo: true, photoId: long('99'), strippedThumb: bytes(4, 1), dcId: 2 },
  status: { _: 'userStatusOnline', expires: 1700009999 },
  langCode: 'en',
  usernames: [{ _: 'username', active: true, username: 'ada' }],
  storiesMaxId: { _: 'recentStory', live: true, maxId: 5 },
};

const channel = {
  _: 'channel',
  megagroup: true,
  signatures: true,
  id: 2002,
  accessHash: long('-1'),
  title: 'Engineers',
  username: 'engineers',
  photo: { _: 'chatPhotoEmpty' },
  date: 1600000000,
  participantsCount: 512,
  storiesHidden: true,
};

const chat = {
  _: 'chat',
  id: 303,
  title: 'Group',
  photo: { _: 'chatPhotoEmpty' },
  participantsCount: 3,
  date: 1600000001,
  version: 1,
};

const dialog = {
  _: 'dialog',
  pinned: true,
  peer: peerChannel,
  topMessage: 4242,
  readInboxMaxId: 4240,
  readOutboxMaxId: 4241,
  unreadCount: 2,
  unreadMentionsCount: 0,
  unreadReactionsCount: 1,
  notifySettings: { _: 'peerNotifySettings', showPreviews: true, silent: false, muteUntil: 0 },
  pts: 900,
  folderId: 1,
};

const fixtures = {
  message,
  document_message: documentMessage,
  service_message: serviceMessage,
  message_empty: { _: 'messageEmpty', id: 7, peerId: peerUser },
  user,
  channel,
  dialog,
  dialogs_slice: {
    _: 'messages.dialogsSlice',
    count: 345,
    dialogs: [dialog],
    messages: [message, serviceMessage],
    chats: [channel, chat],
    users: [user],
  },
  channel_messages: {
    _: 'messages.channelMessages',
    inexact: true,
    pts: 901,
    count: 1000,
    offsetIdOffset: 10,
    messages: [message, documentMessage],
    topics: [],
    chats: [channel],
    users: [user],
  },
  messages_messages: {
    _: 'messages.messages',
    messages: [documentMessage, { _: 'messageEmpty', id: 8 }],
    topics: [],
    chats: [],
    users: [user],
  },
  upload_file: {
    _: 'upload.file',
    type: { _: 'storage.fileJpeg' },
    mtime: 1700000600,
    bytes: bytes(300, 11),
  },
  updates_state: { _: 'updates.state', pts: 1, qts: 2, date: 1700000700, seq: 3, unreadCount: 4 },
  login_token: { _: 'auth.loginToken', expires: 1700000800, token: bytes(32, 50) },
  login_token_migrate: { _: 'auth.loginTokenMigrateTo', dcId: 4, token: bytes(20, 60) },
  account_password: {
    _: 'account.password',
    hasPassword: true,
    hasRecovery: true,
    currentAlgo: {
      _: 'passwordKdfAlgoSHA256SHA256PBKDF2HMACSHA512iter100000SHA256ModPow',
      salt1: bytes(40, 1),
      salt2: bytes(16, 2),
      g: 3,
      p: bytes(256, 3),
    },
    srpB: bytes(256, 4),
    srpId: long('-8000000000000000005'),
    hint: 'my hint',
    newAlgo: { _: 'passwordKdfAlgoUnknown' },
    newSecureAlgo: { _: 'securePasswordKdfAlgoPBKDF2HMACSHA512iter100000', salt: bytes(8, 5) },
    secureRandom: bytes(32, 6),
  },
  get_history: {
    _: 'messages.getHistory',
    peer: { _: 'inputPeerChannel', channelId: 2002, accessHash: long('-1') },
    offsetId: 4242,
    offsetDate: 0,
    addOffset: -1,
    limit: 100,
    maxId: 0,
    minId: 0,
    hash: long('0'),
  },
  get_file: {
    _: 'upload.getFile',
    location: {
      _: 'inputDocumentFileLocation',
      id: long('6000000000000000003'),
      accessHash: long('4000000000000000004'),
      fileReference: bytes(3, 20),
      thumbSize: '',
    },
    offset: 524288 * 3,
    limit: 524288,
  },
  invoke_with_layer: {
    _: 'invokeWithLayer',
    layer: 223,
    query: {
      _: 'initConnection',
      apiId: 12345,
      deviceModel: 'vintorak CLI / MCP',
      systemVersion: 'Linux 6.1',
      appVersion: '0.1.0',
      systemLangCode: 'en',
      langPack: '',
      langCode: 'en',
      query: { _: 'updates.getState' },
    },
  },
  read_history: { _: 'channels.readHistory', channel: { _: 'inputChannel', channelId: 2002, accessHash: long('5') }, maxId: 4242 },
  update_status: { _: 'account.updateStatus', offline: true },
  future_salts: {
    _: 'mt_future_salts',
    reqMsgId: long('7000000000000000006'),
    now: 1700000900,
    salts: [
      { _: 'mt_future_salt', validSince: 1, validUntil: 2, salt: long('3') },
      { _: 'mt_future_salt', validSince: 4, validUntil: 5, salt: long('-6') },
    ],
  },
  req_dh_params: {
    _: 'mt_req_DH_params',
    nonce: bytes(16, 70),
    serverNonce: bytes(16, 90),
    p: bytes(4, 1),
    q: bytes(4, 2),
    publicKeyFingerprint: long('-3414540481677951611'),
    encryptedData: bytes(256, 8),
  },
  p_q_inner_data: {
    _: 'mt_p_q_inner_data_dc',
    pq: bytes(8, 1),
    p: bytes(4, 2),
    q: bytes(4, 3),
    nonce: bytes(16, 4),
    serverNonce: bytes(16, 5),
    newNonce: bytes(32, 6),
    dc: -2,
  },
  rpc_error: { _: 'mt_rpc_error', errorCode: 420, errorMessage: 'FLOOD_WAIT_3' },
  msgs_ack: { _: 'mt_msgs_ack', msgIds: [long('1'), long('-2')] },
};

// The runtime's counter calls bare item writers with the wrong arguments, so the one bare
// vector of the schema is written field by field with the runtime's primitives.
function serializeFutureSalts(value) {
  const w = TlBinaryWriter.alloc(writerMap, 1024);
  w.uint(0xae500895);
  w.long(value.reqMsgId);
  w.int(value.now);
  w.uint(value.salts.length);
  for (const salt of value.salts) {
    w.int(salt.validSince);
    w.int(salt.validUntil);
    w.long(salt.salt);
  }
  return w.result();
}

const out = {};
for (const [name, value] of Object.entries(fixtures)) {
  const encoded = value._ === 'mt_future_salts'
    ? serializeFutureSalts(value)
    : TlBinaryWriter.serializeObject(writerMap, value);
  out[name] = Buffer.from(encoded).toString('hex');
}
process.stdout.write(JSON.stringify(out) + '\n');
