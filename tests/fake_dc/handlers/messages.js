// messages.*: dialogs (with offset paging), pinned and peer dialogs, history with
// offsets, read receipts and lookups of basic groups and messages.
import { RpcError, parsePeerKey } from '../lib/account.js';
import { handlers as stateHandlers } from './updates.js';

const MAX_LIMIT = 100;

function topMessage(account, dialog) {
  return account.history(dialog.key).find((m) => m.id === dialog.topMessage) ?? null;
}

const olderThan = (a, b) => a.date < b.date || (a.date === b.date && a.id < b.id);

function ownSortKey(account, dialog) {
  return { date: topMessage(account, dialog)?.date ?? 0, id: dialog.topMessage };
}

// A folder entry (the archive's row) sorts and shows as the newest dialog inside it.
function effectiveDialog(account, dialog) {
  if (dialog.key !== null) return dialog;
  let newest = null;
  for (const d of account.dialogs) {
    if (d.key === null || d.folderId !== dialog.folderEntry) continue;
    if (!newest || olderThan(ownSortKey(account, newest), ownSortKey(account, d))) newest = d;
  }
  return newest;
}

const sortKey = (account, dialog) => ownSortKey(account, effectiveDialog(account, dialog));

// An answer of dialogs: the top messages and every user and chat they mention.
export function dialogsPayload(account, dialogs) {
  const messages = [];
  const shown = dialogs.map((d) => effectiveDialog(account, d));
  for (const dialog of shown) {
    const m = topMessage(account, dialog);
    if (m) messages.push({ chatKey: dialog.key, m });
  }
  return {
    dialogs: dialogs.map((d, i) => (d.key === null ? account.folderObject(d, shown[i]) : account.dialogObject(d))),
    messages: messages.map(({ chatKey, m }) => account.messageObject(chatKey, m)),
    ...account.peersFor(shown.map((d) => d.key), messages),
  };
}

function orderedDialogs(account, folderId, excludePinned) {
  const list = account.dialogs.filter((d) => d.folderId === folderId && effectiveDialog(account, d));
  const pinned = list.filter((d) => d.pinned);
  const rest = list.filter((d) => !d.pinned).sort((a, b) => {
    const ka = sortKey(account, a);
    const kb = sortKey(account, b);
    return olderThan(ka, kb) ? 1 : olderThan(kb, ka) ? -1 : 0;
  });
  return excludePinned ? rest : [...pinned, ...rest];
}

function offsetPeerKey(account, input) {
  if (!input || input._ === 'inputPeerEmpty') return null;
  return account.resolveInputPeer(input);
}

export function historySlice(account, key, params) {
  const all = account.history(key);
  const limit = Math.min(params.limit > 0 ? params.limit : 20, MAX_LIMIT);
  let start;
  if (params.offsetId > 0) {
    start = all.findIndex((m) => m.id < params.offsetId && (params.offsetDate <= 0 || (m.date ?? 0) <= params.offsetDate));
  } else if (params.offsetDate > 0) {
    start = all.findIndex((m) => (m.date ?? 0) < params.offsetDate);
  } else {
    start = 0;
  }
  if (start < 0) start = all.length;
  start = Math.max(0, start + (params.addOffset ?? 0));
  return {
    all,
    page: all.slice(start, start + limit).filter((m) => (!(params.maxId > 0) || m.id < params.maxId) && (!(params.minId > 0) || m.id > params.minId)),
    start,
  };
}

function messagesAnswer(account, key, page, total, complete) {
  const refs = page.map((m) => ({ chatKey: key, m }));
  const body = { messages: page.map((m) => account.messageObject(key, m)), ...account.peersFor([key], refs) };
  if (parsePeerKey(key).kind === 'channel') {
    return { _: 'messages.channelMessages', pts: account.peer(key).entry.pts ?? 1, count: total, topics: [], ...body };
  }
  return complete ? { _: 'messages.messages', ...body } : { _: 'messages.messagesSlice', count: total, ...body };
}

function readInbox(account, key, maxId) {
  const dialog = account.dialogs.find((d) => d.key === key);
  if (!dialog) return;
  const upTo = maxId > 0 ? Math.min(maxId, dialog.topMessage) : dialog.topMessage;
  if (upTo > dialog.readInboxMaxId) dialog.readInboxMaxId = upTo;
  dialog.unreadCount = account.history(key).filter((m) => !m.out && m.id > dialog.readInboxMaxId).length;
  dialog.unreadMark = false;
}

export default {
  'messages.getDialogs': ({ account }, params) => {
    const ordered = orderedDialogs(account, params.folderId ?? 0, params.excludePinned);
    let start = 0;
    const peerKey = offsetPeerKey(account, params.offsetPeer);
    if (peerKey !== null && ordered.some((d) => d.key === peerKey)) {
      start = ordered.findIndex((d) => d.key === peerKey) + 1;
    } else if (params.offsetDate > 0 || params.offsetId > 0) {
      const offset = { date: params.offsetDate > 0 ? params.offsetDate : Infinity, id: params.offsetId > 0 ? params.offsetId : Infinity };
      start = ordered.findIndex((d) => olderThan(sortKey(account, d), offset));
      if (start < 0) start = ordered.length;
    }
    const limit = Math.min(params.limit > 0 ? params.limit : 20, MAX_LIMIT);
    const page = ordered.slice(start, start + limit);
    const payload = dialogsPayload(account, page);
    if (start === 0 && page.length === ordered.length) return { _: 'messages.dialogs', ...payload };
    return { _: 'messages.dialogsSlice', count: ordered.length, ...payload };
  },

  'messages.getPinnedDialogs': (ctx, { folderId }) => ({
    _: 'messages.peerDialogs',
    ...dialogsPayload(ctx.account, ctx.account.dialogs.filter((d) => d.pinned && d.folderId === folderId && effectiveDialog(ctx.account, d))),
    state: stateHandlers['updates.getState'](ctx),
  }),

  'messages.getPeerDialogs': (ctx, { peers }) => {
    const keys = peers.map((p) => {
      if (p._ !== 'inputDialogPeer') throw new RpcError(400, 'PEER_ID_INVALID');
      return ctx.account.resolveInputPeer(p.peer);
    });
    const dialogs = keys.map((k) => ctx.account.dialogs.find((d) => d.key === k)).filter(Boolean);
    return { _: 'messages.peerDialogs', ...dialogsPayload(ctx.account, dialogs), state: stateHandlers['updates.getState'](ctx) };
  },

  'messages.getHistory': ({ account }, params) => {
    const key = account.resolveInputPeer(params.peer);
    const { all, page, start } = historySlice(account, key, params);
    return messagesAnswer(account, key, page, all.length, start === 0 && page.length === all.length);
  },

  'messages.readHistory': ({ account }, { peer, maxId }) => {
    const key = account.resolveInputPeer(peer);
    if (parsePeerKey(key).kind === 'channel') throw new RpcError(400, 'PEER_ID_INVALID');
    readInbox(account, key, maxId);
    account.state.pts += 1;
    return { _: 'messages.affectedMessages', pts: account.state.pts, ptsCount: 1 };
  },

  'messages.getChats': ({ account }, { id }) => {
    const chats = id.map((chatId) => {
      if (!account.chats.has(Number(chatId))) throw new RpcError(400, 'CHAT_ID_INVALID');
      return account.chatObject(Number(chatId));
    });
    return { _: 'messages.chats', chats };
  },

  // Message IDs are shared by private chats and basic groups, so all their histories are searched.
  'messages.getMessages': ({ account }, { id }) => {
    const found = [];
    const messages = id.map((input) => {
      for (const [key, list] of account.histories) {
        if (parsePeerKey(key).kind === 'channel') continue;
        const m = input._ === 'inputMessageID' ? list.find((x) => x.id === input.id) : null;
        if (m) {
          found.push({ chatKey: key, m });
          return account.messageObject(key, m);
        }
      }
      return { _: 'messageEmpty', id: input.id ?? 0 };
    });
    return { _: 'messages.messages', messages, ...account.peersFor([], found) };
  },
};

export { readInbox, messagesAnswer };
