// One chat's history as Telegram pages it. Messages are kept newest first (by ID, or
// by `sort_id` for a placeholder that must sit elsewhere, such as one with ID 0). A
// page is the window [k + add_offset, k + add_offset + limit) of that list, where k
// counts the messages at or above `offset_id` (or dated at or after `offset_date`
// when `offset_id` is 0); `max_id` and `min_id` then filter the window.
const DEFAULT_LIMIT = 20;
const MAX_LIMIT = 100;

const sortId = (m) => m.sort_id ?? m.id;
const isPlaceholder = (m) => Boolean(m.empty) || m._ === 'messageEmpty';
const isIncoming = (m) => !isPlaceholder(m) && !m.out;

// Incoming messages above the read boundary: what a dialog's unread_count counts.
export const countUnread = (list, readInboxMaxId) => list.filter((m) => isIncoming(m) && m.id > readInboxMaxId).length;

export class History {
  constructor(messages = []) {
    this.messages = [];
    this.byId = new Map();
    this.put(messages);
  }

  // Adds messages; one with the ID of a kept message replaces it (an edit). Returns
  // the messages that are new.
  put(list) {
    const added = [];
    for (const given of list) {
      const m = { ...given };
      const index = m.id !== 0 && this.byId.has(m.id) ? this.messages.indexOf(this.byId.get(m.id)) : -1;
      if (index >= 0) {
        this.messages[index] = m;
      } else {
        this.messages.push(m);
        added.push(m);
      }
      if (m.id !== 0) this.byId.set(m.id, m);
    }
    this.messages.sort((a, b) => sortId(b) - sortId(a));
    return added;
  }

  find(id) {
    return this.byId.get(id) ?? null;
  }

  get length() {
    return this.messages.length;
  }

  // The greatest ID of a real message (placeholders are no dialog's top message).
  newestId() {
    let newest = 0;
    for (const m of this.messages) if (!isPlaceholder(m) && m.id > newest) newest = m.id;
    return newest;
  }

  maxId() {
    return this.messages.reduce((max, m) => Math.max(max, m.id), 0);
  }

  unreadAfter(readInboxMaxId) {
    return countUnread(this.messages, readInboxMaxId);
  }

  // One page for messages.getHistory's parameters: the messages, the total count and
  // whether the page is the whole history (then Telegram answers messages.messages).
  slice({ offsetId = 0, offsetDate = 0, addOffset = 0, limit = 0, maxId = 0, minId = 0 }) {
    const all = this.messages;
    const size = Math.min(limit > 0 ? limit : DEFAULT_LIMIT, MAX_LIMIT);
    let k = 0;
    if (offsetId > 0) k = all.findIndex((m) => sortId(m) < offsetId);
    else if (offsetDate > 0) k = all.findIndex((m) => !isPlaceholder(m) && (m.date ?? 0) < offsetDate);
    if (k < 0) k = all.length;
    const start = k + addOffset;
    const end = start + size;
    const page = all
      .slice(Math.max(0, start), Math.max(0, Math.min(all.length, end)))
      .filter((m) => (!(maxId > 0) || m.id < maxId) && (!(minId > 0) || m.id > minId));
    return { page, count: all.length, whole: start <= 0 && end >= all.length && page.length === all.length };
  }
}
