// The scripted account: self user, peers, dialogs, histories, files and the other
// state that handlers read and change. Loaded from the JSON account description
// (see README.md); peers are named by typed IDs such as "user:42", "chat:7",
// "channel:9".
import { fileContent } from './files.js';
import { toBigInt, toBuffer } from './tl_encoder.js';
import { camelCase } from './tl_schema.js';

export class RpcError extends Error {
  constructor(code, message) {
    super(`${code} ${message}`);
    this.code = code;
    this.rpcMessage = message;
  }
}

export function parsePeerKey(text) {
  const m = /^(user|chat|channel):(\d+)$/.exec(String(text));
  if (!m) throw new Error(`peer must be user:ID, chat:ID or channel:ID, got ${JSON.stringify(text)}`);
  return { kind: m[1], id: Number(m[2]) };
}

export const peerKey = (kind, id) => `${kind}:${id}`;

// `extra` objects of the account file may spell TL fields in snake_case.
const camel = (obj = {}) => Object.fromEntries(Object.entries(obj).map(([k, v]) => [camelCase(k), v]));

export class Account {
  constructor(description) {
    const d = description;
    this.raw = d;
    this.homeDc = d.home_dc ?? 2;
    this.dcs = (d.dcs ?? [{ id: 1 }, { id: 2 }, { id: 3 }, { id: 4 }, { id: 5 }]).map((dc) => ({ ...dc }));
    if (!this.dcs.some((dc) => dc.id === this.homeDc)) throw new Error(`home_dc ${this.homeDc} is not among dcs`);
    this.loggedIn = d.logged_in ?? true;
    this.gzipThreshold = d.gzip_threshold === undefined ? 1024 : d.gzip_threshold;
    // The data centers' clock runs this far ahead of the machine's (behind when negative).
    this.clockOffsetMs = (d.clock_offset_seconds ?? 0) * 1000;
    this.state = { pts: 1, qts: 0, seq: 0, date: 0, ...(d.state ?? {}) };
    this.selfId = d.self?.id ?? null;
    this.users = new Map();
    this.chats = new Map();
    this.channels = new Map();
    if (d.self) this.addUser({ ...d.self, self: true });
    for (const u of d.users ?? []) this.addUser(u);
    for (const c of d.chats ?? []) this.chats.set(Number(c.id), { ...c, id: Number(c.id) });
    for (const c of d.channels ?? []) this.channels.set(Number(c.id), { ...c, id: Number(c.id), accessHash: toBigInt(c.access_hash ?? 0) });

    this.histories = new Map();
    for (const [key, list] of Object.entries(d.messages ?? {})) {
      this.peer(key);
      this.histories.set(key, [...list].map((m) => ({ ...m })).sort((a, b) => b.id - a.id));
    }
    this.dialogs = (d.dialogs ?? []).map((dialog) => this.makeDialog(dialog));
    this.files = new Map();
    for (const f of d.files ?? []) this.files.set(f.location, { ...f });
    for (const list of this.histories.values()) for (const m of list) this.registerMediaFiles(m.media);
    this.exported = new Map();
  }

  addUser(u) {
    this.users.set(Number(u.id), { ...u, id: Number(u.id), accessHash: toBigInt(u.access_hash ?? 0) });
  }

  makeDialog(dialog) {
    if (dialog.folder_entry !== undefined) {
      return { key: null, folderEntry: Number(dialog.folder_entry), pinned: Boolean(dialog.pinned), folderId: 0, extra: dialog.extra ?? {} };
    }
    const key = dialog.peer;
    this.peer(key);
    const history = this.histories.get(key) ?? [];
    const top = dialog.top_message ?? (history[0]?.id ?? 0);
    const readInbox = dialog.read_inbox_max_id ?? top;
    return {
      key,
      pinned: Boolean(dialog.pinned),
      folderId: dialog.folder_id ?? 0,
      unreadMark: Boolean(dialog.unread_mark),
      topMessage: top,
      readInboxMaxId: readInbox,
      readOutboxMaxId: dialog.read_outbox_max_id ?? top,
      unreadCount: dialog.unread_count ?? history.filter((m) => !m.out && m.id > readInbox).length,
      extra: dialog.extra ?? {},
    };
  }

  registerMediaFiles(media) {
    if (!media || media._) return;
    if (media.photo?.content) {
      for (const size of media.photo.sizes ?? [{ type: 'x' }]) {
        this.files.set(`photo:${media.photo.id}:${size.type}`, { ...media.photo.content, dc: media.photo.dc ?? this.homeDc, access_hash: media.photo.access_hash, file_reference: media.photo.file_reference });
      }
    }
    if (media.document?.content) {
      this.files.set(`document:${media.document.id}`, { size: media.document.size, ...media.document.content, dc: media.document.dc ?? this.homeDc, access_hash: media.document.access_hash, file_reference: media.document.file_reference });
    }
  }

  // The account entry for a typed peer ID; throws on an unknown one.
  peer(key) {
    const { kind, id } = parsePeerKey(key);
    const map = kind === 'user' ? this.users : kind === 'chat' ? this.chats : this.channels;
    const found = map.get(id);
    if (!found) throw new Error(`unknown peer ${key}`);
    return { kind, id, entry: found };
  }

  history(key) {
    return this.histories.get(key) ?? [];
  }

  fileContent(location) {
    const file = this.files.get(location);
    return file ? { file, bytes: fileContent(file) } : null;
  }

  // TL objects for answers.

  userObject(id) {
    const u = this.users.get(id);
    return {
      _: 'user',
      self: id === this.selfId,
      bot: Boolean(u.bot),
      contact: Boolean(u.contact),
      id,
      accessHash: u.accessHash,
      firstName: u.first_name,
      lastName: u.last_name,
      username: u.username,
      phone: u.phone,
      botInfoVersion: u.bot ? 1 : undefined,
      ...camel(u.extra),
    };
  }

  chatObject(id) {
    const c = this.chats.get(id);
    return { _: 'chat', id, title: c.title ?? '', participantsCount: c.participants_count ?? 1, date: c.date ?? 0, version: 1, ...camel(c.extra) };
  }

  channelObject(id) {
    const c = this.channels.get(id);
    return {
      _: 'channel',
      id,
      accessHash: c.accessHash,
      title: c.title ?? '',
      username: c.username,
      broadcast: Boolean(c.broadcast),
      megagroup: Boolean(c.megagroup),
      gigagroup: Boolean(c.gigagroup),
      date: c.date ?? 0,
      ...camel(c.extra),
    };
  }

  peerObject(key) {
    const { kind, id } = parsePeerKey(key);
    if (kind === 'user') return { _: 'peerUser', userId: id };
    if (kind === 'chat') return { _: 'peerChat', chatId: id };
    return { _: 'peerChannel', channelId: id };
  }

  messageObject(chatKey, m) {
    if (m._) return m;
    const { kind } = parsePeerKey(chatKey);
    const isPost = kind === 'channel' && Boolean(this.peer(chatKey).entry.broadcast);
    const defaultFrom = isPost ? undefined : m.out ? `user:${this.selfId}` : kind === 'user' ? chatKey : undefined;
    const fromKey = m.from === undefined ? defaultFrom : m.from;
    return {
      _: 'message',
      out: Boolean(m.out),
      post: isPost,
      id: m.id,
      fromId: fromKey ? this.peerObject(fromKey) : undefined,
      peerId: this.peerObject(chatKey),
      date: m.date ?? 0,
      message: m.text ?? '',
      media: this.mediaObject(m.media),
      groupedId: m.grouped_id,
      ...camel(m.extra),
    };
  }

  mediaObject(media) {
    if (!media) return undefined;
    if (media._) return media;
    if (media.photo) {
      const p = media.photo;
      return {
        _: 'messageMediaPhoto',
        photo: {
          _: 'photo',
          id: p.id,
          accessHash: p.access_hash ?? 0,
          fileReference: toBuffer(p.file_reference ?? { hex: '' }),
          date: p.date ?? 0,
          sizes: (p.sizes ?? [{ type: 'x' }]).map((s) => ({ _: 'photoSize', type: s.type, w: s.w ?? 800, h: s.h ?? 600, size: s.size ?? (p.content ? fileContent(p.content).length : 0) })),
          dcId: p.dc ?? this.homeDc,
        },
      };
    }
    if (media.document) {
      const doc = media.document;
      return {
        _: 'messageMediaDocument',
        document: {
          _: 'document',
          id: doc.id,
          accessHash: doc.access_hash ?? 0,
          fileReference: toBuffer(doc.file_reference ?? { hex: '' }),
          date: doc.date ?? 0,
          mimeType: doc.mime_type ?? 'application/octet-stream',
          size: doc.size ?? (doc.content ? fileContent(doc.content).length : 0),
          dcId: doc.dc ?? this.homeDc,
          attributes: doc.attributes ?? (doc.file_name ? [{ _: 'documentAttributeFilename', fileName: doc.file_name }] : []),
        },
      };
    }
    throw new Error(`unknown media shorthand ${JSON.stringify(media)}`);
  }

  // The archive's row in the main list stands for its newest dialog.
  folderObject(entry, newest) {
    const inFolder = this.dialogs.filter((d) => d.key !== null && d.folderId === entry.folderEntry);
    const unread = inFolder.filter((d) => d.unreadCount > 0 || d.unreadMark);
    return {
      _: 'dialogFolder',
      pinned: entry.pinned,
      folder: { _: 'folder', id: entry.folderEntry, title: entry.folderEntry === 1 ? 'Archived Chats' : `Folder ${entry.folderEntry}` },
      peer: this.peerObject(newest.key),
      topMessage: newest.topMessage,
      unreadMutedPeersCount: 0,
      unreadUnmutedPeersCount: unread.length,
      unreadMutedMessagesCount: 0,
      unreadUnmutedMessagesCount: unread.reduce((sum, d) => sum + d.unreadCount, 0),
      ...camel(entry.extra),
    };
  }

  dialogObject(dialog) {
    const { kind, entry } = this.peer(dialog.key);
    return {
      _: 'dialog',
      pinned: dialog.pinned,
      unreadMark: dialog.unreadMark,
      peer: this.peerObject(dialog.key),
      topMessage: dialog.topMessage,
      readInboxMaxId: dialog.readInboxMaxId,
      readOutboxMaxId: dialog.readOutboxMaxId,
      unreadCount: dialog.unreadCount,
      notifySettings: { _: 'peerNotifySettings' },
      pts: kind === 'channel' ? (entry.pts ?? 1) : undefined,
      folderId: dialog.folderId || undefined,
      ...camel(dialog.extra),
    };
  }

  // The users and chats an answer must carry for the given peers and messages.
  peersFor(keys, messages = []) {
    const all = new Set(keys);
    for (const { chatKey, m } of messages) {
      all.add(chatKey);
      if (m.from) all.add(m.from);
    }
    if (this.selfId !== null) all.add(`user:${this.selfId}`);
    const users = [];
    const chats = [];
    for (const key of all) {
      const { kind, id } = parsePeerKey(key);
      if (kind === 'user' && this.users.has(id)) users.push(this.userObject(id));
      if (kind === 'chat' && this.chats.has(id)) chats.push(this.chatObject(id));
      if (kind === 'channel' && this.channels.has(id)) chats.push(this.channelObject(id));
    }
    return { users, chats };
  }

  // Input peers of requests, checked against the account's access hashes.
  resolveInputPeer(input) {
    switch (input._) {
      case 'inputPeerSelf':
      case 'inputUserSelf':
        return `user:${this.selfId}`;
      case 'inputPeerUser':
      case 'inputUser': {
        const u = this.users.get(input.userId);
        if (!u || (input.userId !== this.selfId && u.accessHash !== input.accessHash)) throw new RpcError(400, 'PEER_ID_INVALID');
        return `user:${input.userId}`;
      }
      case 'inputPeerChat':
        if (!this.chats.has(input.chatId)) throw new RpcError(400, 'PEER_ID_INVALID');
        return `chat:${input.chatId}`;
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

  findUsername(username) {
    const wanted = username.toLowerCase();
    for (const [id, u] of this.users) if (u.username?.toLowerCase() === wanted) return `user:${id}`;
    for (const [id, c] of this.channels) if (c.username?.toLowerCase() === wanted) return `channel:${id}`;
    return null;
  }
}
