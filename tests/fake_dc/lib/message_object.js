// The TL object of one message description in a chat: `message`, `messageService`
// (when it has an `action`) or `messageEmpty` (when `empty`), with sender, reply
// header, edit date, grouped ID and media filled as Telegram fills them. A description
// given with `_` is a whole TL object and is sent as it is.
import { buildMedia } from './media.js';
import { camel } from './peers.js';
import { parsePeerKey, peerKeyOf, peerObject } from './peer_key.js';

const builtMedia = new WeakMap();

// The media of a message, built once per description.
export function mediaOf(m, homeDc) {
  if (!m.media) return { object: undefined, files: [] };
  let built = builtMedia.get(m.media);
  if (!built) {
    built = buildMedia(m.media, homeDc);
    builtMedia.set(m.media, built);
  }
  return built;
}

function replyHeader(reply) {
  if (reply === undefined || reply === null) return undefined;
  return typeof reply === 'number' ? { _: 'messageReplyHeader', replyToMsgId: reply } : reply;
}

// The sender's typed ID, or null: `from` when given (null for none); else the account
// for its outgoing messages, the other user in a private chat, and nobody in groups
// and for channel posts.
export function senderKey(account, chatKey, m) {
  if (m._) {
    const from = m.fromId ?? m.from_id;
    return from ? peerKeyOf(from) : null;
  }
  if (m.empty) return null;
  if (m.from !== undefined) return m.from;
  if (account.peers.isBroadcast(chatKey)) return null;
  if (m.out) return `user:${account.selfId}`;
  return parsePeerKey(chatKey).kind === 'user' ? chatKey : null;
}

export function messageObject(account, chatKey, m) {
  if (m._) return m;
  const peerId = peerObject(chatKey);
  if (m.empty) return { _: 'messageEmpty', id: m.id, peerId: m.peer === false ? undefined : peerId };
  const from = senderKey(account, chatKey, m);
  const common = {
    out: Boolean(m.out),
    post: account.peers.isBroadcast(chatKey),
    id: m.id,
    fromId: from ? peerObject(from) : undefined,
    peerId,
    replyTo: replyHeader(m.reply_to),
    date: m.date ?? 0,
  };
  if (m.action) {
    return { _: 'messageService', ...common, action: typeof m.action === 'string' ? { _: m.action } : m.action, ...camel(m.extra) };
  }
  return {
    _: 'message',
    ...common,
    message: m.text ?? '',
    media: mediaOf(m, account.homeDc).object,
    editDate: m.edit_date,
    groupedId: m.grouped_id,
    ...camel(m.extra),
  };
}
