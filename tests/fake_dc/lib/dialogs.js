// The dialog list as Telegram keeps it. Folder 0 is the main list, folder 1 the
// archive; a folder entry (`dialogFolder`, the archive's own row) sits in the main
// list and shows the newest dialog inside its folder. Each list holds its pinned
// dialogs first, in the order given, then the others by their top message: newer date
// first, then greater message ID, then the order of the description (so that even
// dialogs whose top messages agree in date and ID have a fixed place).
//
// messages.getDialogs continues strictly after the position (offset_date,
// offset_id, offset_peer): an offset_date of 0 sets no date bound, and an offset_peer
// that is empty or not in the list places the offset after every dialog with that
// date and ID. Pinned dialogs come only on a page without any offset. A folder entry takes one
// of a page's `limit` places, unless the account says it comes on top of them.
import { countUnread } from './history.js';
import { peerObject } from './peer_key.js';
import { camel } from './peers.js';

const DEFAULT_LIMIT = 20;
const MAX_LIMIT = 100;

// Negative when `a` comes before `b` in a list (newer first).
function compareKeys(a, b) {
  if (a.date !== b.date) return b.date - a.date;
  if (a.id !== b.id) return b.id - a.id;
  return a.rank - b.rank;
}

export class DialogList {
  // `folderRowsInLimit`: whether a folder entry on a messages.getDialogs page takes one of
  // `limit`'s places (Telegram may count it so) or comes along on top of `limit` dialogs.
  constructor(account, descriptions, { folderRowsInLimit = true } = {}) {
    this.account = account;
    this.folderRowsInLimit = folderRowsInLimit;
    this.entries = [];
    this.byKey = new Map();
    // Each folder's order, until a change of the list.
    this.cache = new Map();
    for (const d of descriptions) this.add(d);
  }

  add(dialog) {
    const rank = this.entries.length;
    let entry;
    if (dialog.folder_entry !== undefined) {
      entry = { key: null, folderEntry: Number(dialog.folder_entry), pinned: Boolean(dialog.pinned), folderId: 0, rank, extra: dialog.extra ?? {} };
    } else {
      const key = dialog.peer;
      this.account.peers.entry(key);
      if (this.byKey.has(key)) throw new Error(`two dialogs for ${key}`);
      const history = this.account.history(key);
      const top = dialog.top_message ?? history.newestId();
      const readInbox = dialog.read_inbox_max_id ?? top;
      entry = {
        key,
        rank,
        pinned: Boolean(dialog.pinned),
        folderId: dialog.folder_id ?? 0,
        unreadMark: Boolean(dialog.unread_mark),
        topMessage: top,
        readInboxMaxId: readInbox,
        readOutboxMaxId: dialog.read_outbox_max_id ?? top,
        unreadCount: dialog.unread_count ?? history.unreadAfter(readInbox),
        extra: dialog.extra ?? {},
      };
      this.byKey.set(key, entry);
    }
    this.entries.push(entry);
    this.changed();
    return entry;
  }

  changed() {
    this.cache.clear();
  }

  find(key) {
    return this.byKey.get(key) ?? null;
  }

  totalUnread() {
    return this.entries.reduce((sum, d) => sum + (d.unreadCount ?? 0), 0);
  }

  topMessage(dialog) {
    return this.account.history(dialog.key).find(dialog.topMessage);
  }

  ownKey(dialog) {
    return { date: this.topMessage(dialog)?.date ?? 0, id: dialog.topMessage, rank: dialog.rank };
  }

  // The dialog a row shows: itself, or for a folder entry the newest dialog of its
  // folder (null for an empty folder, whose entry is not listed).
  shown(dialog) {
    if (dialog.key !== null) return dialog;
    let newest = null;
    for (const d of this.entries) {
      if (d.key === null || d.folderId !== dialog.folderEntry) continue;
      if (!newest || compareKeys(this.ownKey(d), this.ownKey(newest)) < 0) newest = d;
    }
    return newest;
  }

  sortKey(dialog) {
    return { ...this.ownKey(this.shown(dialog)), rank: dialog.rank };
  }

  // The list of one folder in Telegram's order.
  ordered(folderId, excludePinned) {
    const cacheKey = `${folderId}:${Boolean(excludePinned)}`;
    let list = this.cache.get(cacheKey);
    if (list) return list;
    const visible = this.entries.filter((d) => d.folderId === folderId && this.shown(d));
    const keys = new Map(visible.map((d) => [d, this.sortKey(d)]));
    const rest = visible.filter((d) => !d.pinned).sort((a, b) => compareKeys(keys.get(a), keys.get(b)));
    list = { dialogs: excludePinned ? rest : [...visible.filter((d) => d.pinned), ...rest], keys };
    this.cache.set(cacheKey, list);
    return list;
  }

  pinned(folderId) {
    return this.entries.filter((d) => d.pinned && d.folderId === folderId && this.shown(d));
  }

  // One page for messages.getDialogs's parameters (`offsetPeer` already resolved to a
  // typed ID or null): the dialogs, the list's length and whether the page is all of it.
  slice({ folderId = 0, excludePinned = false, offsetDate = 0, offsetId = 0, offsetPeer = null, limit = 0 }) {
    const { dialogs, keys } = this.ordered(folderId, excludePinned);
    const size = Math.min(limit > 0 ? limit : DEFAULT_LIMIT, MAX_LIMIT);
    let start = 0;
    if (offsetDate > 0 || offsetId > 0) {
      const peerDialog = offsetPeer === null ? null : this.find(offsetPeer);
      const offset = {
        date: offsetDate > 0 ? offsetDate : Infinity,
        id: offsetId,
        rank: peerDialog && dialogs.includes(peerDialog) ? peerDialog.rank : Infinity,
      };
      start = dialogs.findIndex((d) => !d.pinned && compareKeys(keys.get(d), offset) > 0);
      if (start < 0) start = dialogs.length;
    }
    const page = this.folderRowsInLimit ? dialogs.slice(start, start + size) : this.pageOfDialogs(dialogs, start, size);
    return { page, count: dialogs.length, whole: start === 0 && page.length === dialogs.length };
  }

  // `size` dialogs from `start`, with the folder entries among them not counted.
  pageOfDialogs(dialogs, start, size) {
    const page = [];
    let counted = 0;
    for (let i = start; i < dialogs.length && counted < size; i++) {
      page.push(dialogs[i]);
      if (dialogs[i].key !== null) counted++;
    }
    return page;
  }

  dialogObject(dialog) {
    const { kind, entry } = this.account.peers.entry(dialog.key);
    return {
      _: 'dialog',
      pinned: dialog.pinned,
      unreadMark: dialog.unreadMark,
      peer: peerObject(dialog.key),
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

  folderObject(entry) {
    const newest = this.shown(entry);
    const inFolder = this.entries.filter((d) => d.key !== null && d.folderId === entry.folderEntry);
    const unread = inFolder.filter((d) => d.unreadCount > 0 || d.unreadMark);
    return {
      _: 'dialogFolder',
      pinned: entry.pinned,
      folder: { _: 'folder', id: entry.folderEntry, title: entry.folderEntry === 1 ? 'Archived Chats' : `Folder ${entry.folderEntry}` },
      peer: peerObject(newest.key),
      topMessage: newest.topMessage,
      unreadMutedPeersCount: 0,
      unreadUnmutedPeersCount: unread.length,
      unreadMutedMessagesCount: 0,
      unreadUnmutedMessagesCount: unread.reduce((sum, d) => sum + d.unreadCount, 0),
      ...camel(entry.extra),
    };
  }

  folderEntry(folderId) {
    return this.entries.find((d) => d.key === null && d.folderEntry === folderId && this.shown(d)) ?? null;
  }

  // The dialogs, their top messages and every user and chat these mention, as
  // messages.dialogs and messages.peerDialogs carry them. `alsoPeers` adds the records
  // of peers asked for that have no dialog.
  payload(dialogs, alsoPeers = []) {
    const account = this.account;
    const shown = dialogs.map((d) => this.shown(d));
    const messages = [];
    const senders = [];
    for (const dialog of shown) {
      const m = this.topMessage(dialog);
      if (!m) continue;
      messages.push(account.messageObject(dialog.key, m));
      senders.push(...account.mentionedPeers(dialog.key, m));
    }
    return {
      dialogs: dialogs.map((d) => (d.key === null ? this.folderObject(d) : this.dialogObject(d))),
      messages,
      ...account.records([...shown.map((d) => d.key), ...alsoPeers], senders),
    };
  }

  // A read receipt: the boundary moves up to `maxId` (0: everything), never past the
  // top message and never down, and the unread count follows.
  markRead(key, maxId) {
    const dialog = this.find(key);
    if (!dialog) return;
    const upTo = maxId > 0 ? Math.min(maxId, dialog.topMessage) : dialog.topMessage;
    if (upTo > dialog.readInboxMaxId) dialog.readInboxMaxId = upTo;
    dialog.unreadCount = this.account.history(key).unreadAfter(dialog.readInboxMaxId);
    dialog.unreadMark = false;
  }

  // New messages of a chat: its dialog (created in the main list when missing) takes
  // the newest as its top message and counts the incoming ones as unread.
  messagesAdded(key, added) {
    const dialog = this.find(key) ?? this.add({ peer: key, read_inbox_max_id: 0, read_outbox_max_id: 0, unread_count: 0 });
    const newest = this.account.history(key).newestId();
    if (newest > dialog.topMessage) dialog.topMessage = newest;
    dialog.unreadCount += countUnread(added, dialog.readInboxMaxId);
    this.changed();
  }
}
