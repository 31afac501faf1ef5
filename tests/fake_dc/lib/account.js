// The scripted account: data centers, update state, peers, histories, dialogs and
// files, loaded from the JSON account description (see README.md) and changed by the
// requests and commands the fake receives. Peers are named by typed IDs such as
// "user:42", "chat:7", "channel:9".
import { DialogList } from './dialogs.js';
import { fileContent } from './files.js';
import { History } from './history.js';
import { withGenerated } from './large_account.js';
import { mediaOf, messageObject, senderKey } from './message_object.js';
import { parsePeerKey } from './peer_key.js';
import { Peers } from './peers.js';
import { serializedObject } from './tl_encoder.js';

const NO_HISTORY = new History();

export class Account {
  constructor(description) {
    const d = description.generate ? withGenerated(description) : description;
    this.raw = d;
    this.homeDc = d.home_dc ?? 2;
    this.dcs = (d.dcs ?? [{ id: 1 }, { id: 2 }, { id: 3 }, { id: 4 }, { id: 5 }]).map((dc) => ({ ...dc }));
    if (!this.dcs.some((dc) => dc.id === this.homeDc)) throw new Error(`home_dc ${this.homeDc} is not among dcs`);
    this.loggedIn = d.logged_in ?? true;
    this.gzipThreshold = d.gzip_threshold === undefined ? 1024 : d.gzip_threshold;
    // The data centers' clock runs this far ahead of the machine's (behind when negative).
    this.clockOffsetMs = (d.clock_offset_seconds ?? 0) * 1000;
    this.state = { pts: 1, qts: 0, seq: 0, date: 0, ...(d.state ?? {}) };
    this.peers = new Peers(d);
    this.selfId = this.peers.selfId;
    this.files = new Map();
    for (const f of d.files ?? []) this.files.set(f.location, { ...f });
    this.writtenMessages = new WeakMap();
    this.histories = new Map();
    for (const [key, list] of Object.entries(d.messages ?? {})) {
      this.peers.entry(key);
      const history = new History(list);
      this.histories.set(key, history);
      this.registerFiles(history.messages);
    }
    this.dialogs = new DialogList(this, d.dialogs ?? [], { folderRowsInLimit: d.folder_rows_in_limit ?? true });
    this.exported = new Map();
  }

  registerFiles(messages) {
    for (const m of messages) for (const [location, file] of mediaOf(m, this.homeDc).files) this.files.set(location, file);
  }

  history(key) {
    return this.histories.get(key) ?? NO_HISTORY;
  }

  fileContent(location) {
    const file = this.files.get(location);
    return file ? { file, bytes: fileContent(file) } : null;
  }

  // Written once per message and chat: answers repeat the same messages (every history page,
  // every dialog's top message), and an edit replaces the description.
  messageObject(chatKey, m) {
    let byChat = this.writtenMessages.get(m);
    if (!byChat) {
      byChat = new Map();
      this.writtenMessages.set(m, byChat);
    }
    let written = byChat.get(chatKey);
    if (!written) {
      written = serializedObject(messageObject(this, chatKey, m));
      byChat.set(chatKey, written);
    }
    return written;
  }

  mentionedPeers(chatKey, m) {
    const sender = senderKey(this, chatKey, m);
    return sender ? [sender] : [];
  }

  // The users and chats of an answer about the `direct` peers whose messages mention
  // `mentioned` ones; the signed-in user is always among them.
  records(direct, mentioned = []) {
    return this.peers.records(this.selfId === null ? direct : [...direct, `user:${this.selfId}`], mentioned);
  }

  resolveInputPeer(input) {
    return this.peers.resolveInput(input);
  }

  // Private chats and basic groups share one message ID sequence; each channel has its own.
  nextMessageId(key) {
    if (parsePeerKey(key).kind === 'channel') return this.history(key).maxId() + 1;
    let max = 0;
    for (const [other, history] of this.histories) if (parsePeerKey(other).kind !== 'channel') max = Math.max(max, history.maxId());
    return max + 1;
  }

  // Messages arriving in a chat (or replacing kept ones with the same ID): IDs and dates
  // default to the next free ID and the data centers' current time. Returns the IDs.
  addMessages(key, list) {
    const { kind, entry } = this.peers.entry(key);
    if (!this.histories.has(key)) this.histories.set(key, new History());
    const history = this.histories.get(key);
    const now = Math.floor((Date.now() + this.clockOffsetMs) / 1000);
    let next = Math.max(this.nextMessageId(key), ...list.map((m) => (m.id ?? 0) + 1));
    const prepared = list.map((m) => ({ date: now, ...m, id: m.id ?? next++ }));
    const added = history.put(prepared);
    this.registerFiles(prepared);
    this.dialogs.messagesAdded(key, added);
    if (kind === 'channel') entry.pts = (entry.pts ?? 1) + prepared.length;
    return prepared.map((m) => m.id);
  }
}
