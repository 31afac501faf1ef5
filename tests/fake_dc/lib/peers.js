// The account's users, basic groups and channels, and the records Telegram sends for
// them: full ones, `min` ones (no usable access hash), forbidden and empty ones, as
// each peer's description asks. Also the checks of input peers against access hashes.
import { markedPeerId, parsePeerKey } from './peer_key.js';
import { RpcError } from './rpc_error.js';
import { toBigInt } from './tl_encoder.js';
import { camelCase } from './tl_schema.js';

// `extra` objects of the account file may spell TL fields in snake_case.
export const camel = (obj = {}) => Object.fromEntries(Object.entries(obj).map(([k, v]) => [camelCase(k), v]));

const withHash = (entry) => ({ ...entry, id: Number(entry.id), accessHash: toBigInt(entry.access_hash ?? 0) });
const minHash = (entry) => (entry.min_access_hash === undefined ? undefined : toBigInt(entry.min_access_hash));

export class Peers {
  constructor(description) {
    this.selfId = description.self?.id ?? null;
    this.users = new Map();
    this.chats = new Map();
    this.channels = new Map();
    if (description.self) this.users.set(Number(description.self.id), withHash(description.self));
    for (const u of description.users ?? []) this.users.set(Number(u.id), withHash(u));
    for (const c of description.chats ?? []) this.chats.set(Number(c.id), { ...c, id: Number(c.id) });
    for (const c of description.channels ?? []) this.channels.set(Number(c.id), withHash(c));
  }

  mapOf(kind) {
    return kind === 'user' ? this.users : kind === 'chat' ? this.chats : this.channels;
  }

  has(key) {
    const { kind, id } = parsePeerKey(key);
    return this.mapOf(kind).has(id);
  }

  // The description of a typed peer ID; throws on an unknown one.
  entry(key) {
    const { kind, id } = parsePeerKey(key);
    const found = this.mapOf(kind).get(id);
    if (!found) throw new Error(`unknown peer ${key}`);
    return { kind, id, entry: found };
  }

  isBroadcast(key) {
    const { kind, entry } = this.entry(key);
    return kind === 'channel' && Boolean(entry.broadcast);
  }

  // `min: true` sends the min record everywhere; `min: "in_messages"` only where the
  // answer carries the peer because a message mentions it, as Telegram does for
  // senders the account has no relation to.
  isMin(entry, mentionedOnly) {
    return entry.min === true || (entry.min === 'in_messages' && mentionedOnly);
  }

  userObject(id, { mentionedOnly = false } = {}) {
    const u = this.users.get(id);
    if (u.empty) return { _: 'userEmpty', id };
    const min = this.isMin(u, mentionedOnly);
    return {
      _: 'user',
      self: id === this.selfId,
      bot: Boolean(u.bot),
      contact: Boolean(u.contact),
      deleted: Boolean(u.deleted),
      min,
      botForumView: Boolean(u.bot_forum_view),
      id,
      accessHash: min ? minHash(u) : u.accessHash,
      firstName: u.deleted ? undefined : u.first_name,
      lastName: u.deleted ? undefined : u.last_name,
      username: u.username,
      phone: min ? undefined : u.phone,
      botInfoVersion: u.bot ? 1 : undefined,
      ...camel(u.extra),
    };
  }

  chatObject(id) {
    const c = this.chats.get(id);
    if (c.empty) return { _: 'chatEmpty', id };
    if (c.forbidden) return { _: 'chatForbidden', id, title: c.title ?? '' };
    return {
      _: 'chat',
      deactivated: Boolean(c.deactivated),
      id,
      title: c.title ?? '',
      participantsCount: c.participants_count ?? 1,
      date: c.date ?? 0,
      version: 1,
      ...camel(c.extra),
    };
  }

  channelObject(id, { mentionedOnly = false } = {}) {
    const c = this.channels.get(id);
    if (c.forbidden) {
      return { _: 'channelForbidden', broadcast: Boolean(c.broadcast), megagroup: Boolean(c.megagroup), monoforum: Boolean(c.monoforum), id, accessHash: c.accessHash, title: c.title ?? '' };
    }
    const min = this.isMin(c, mentionedOnly);
    return {
      _: 'channel',
      broadcast: Boolean(c.broadcast),
      megagroup: Boolean(c.megagroup),
      gigagroup: Boolean(c.gigagroup),
      forum: Boolean(c.forum),
      monoforum: Boolean(c.monoforum),
      min,
      id,
      accessHash: min ? minHash(c) : c.accessHash,
      title: c.title ?? '',
      username: c.username,
      participantsCount: min ? undefined : c.participants_count,
      date: c.date ?? 0,
      ...camel(c.extra),
    };
  }

  // The users and chats of an answer: `direct` peers (the answer's subjects) and
  // `mentioned` ones (senders of its messages). Unknown peers are left out.
  records(direct, mentioned = []) {
    const all = new Map();
    for (const key of direct) all.set(key, false);
    for (const key of mentioned) if (!all.has(key)) all.set(key, true);
    const users = [];
    const chats = [];
    for (const [key, mentionedOnly] of all) {
      if (!this.has(key)) continue;
      const { kind, id } = parsePeerKey(key);
      if (kind === 'user') users.push(this.userObject(id, { mentionedOnly }));
      else if (kind === 'chat') chats.push(this.chatObject(id));
      else chats.push(this.channelObject(id, { mentionedOnly }));
    }
    return { users, chats };
  }

  // Input peers of requests, checked against the account's access hashes.
  resolveInput(input) {
    switch (input._) {
      case 'inputPeerSelf':
      case 'inputUserSelf':
        return `user:${this.selfId}`;
      case 'inputPeerUser':
      case 'inputUser': {
        const u = this.users.get(input.userId);
        if (!u || u.empty || (input.userId !== this.selfId && u.accessHash !== input.accessHash)) throw new RpcError(400, 'PEER_ID_INVALID');
        return `user:${input.userId}`;
      }
      case 'inputPeerChat': {
        const c = this.chats.get(input.chatId);
        if (!c || c.empty) throw new RpcError(400, 'PEER_ID_INVALID');
        return `chat:${input.chatId}`;
      }
      case 'inputPeerChannel':
      case 'inputChannel': {
        const c = this.channels.get(input.channelId);
        if (!c || c.accessHash !== input.accessHash) throw new RpcError(400, 'CHANNEL_INVALID');
        return `channel:${input.channelId}`;
      }
      default:
        throw new RpcError(400, 'PEER_ID_INVALID');
    }
  }

  // Contents of a channel the account was banned from are refused; its record and
  // dialog stay visible.
  checkReadable(key) {
    const { kind, entry } = this.entry(key);
    if (kind === 'channel' && entry.forbidden) throw new RpcError(400, 'CHANNEL_PRIVATE');
  }

  findUsername(username) {
    const wanted = username.toLowerCase();
    for (const [id, u] of this.users) if (!u.empty && u.username?.toLowerCase() === wanted) return `user:${id}`;
    for (const [id, c] of this.channels) if (!c.forbidden && c.username?.toLowerCase() === wanted) return `channel:${id}`;
    return null;
  }

  // The session store's peer_info rows of every peer (marked ID, hash, subtype bits).
  readyRows() {
    const rows = [];
    for (const [id, u] of this.users) {
      rows.push({ peer_id: markedPeerId('user', id), hash: u.accessHash.toString(), subtype: (id === this.selfId ? 1 : 0) | (u.bot ? 2 : 0) || null });
    }
    for (const id of this.chats.keys()) rows.push({ peer_id: markedPeerId('chat', id), hash: '0', subtype: null });
    for (const [id, c] of this.channels) {
      const subtype = c.gigagroup ? 12 : c.broadcast ? 8 : c.megagroup ? 4 : null;
      rows.push({ peer_id: markedPeerId('channel', id), hash: c.accessHash.toString(), subtype });
    }
    return rows;
  }
}
