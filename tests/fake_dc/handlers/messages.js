// messages.*: dialogs (with offset paging), pinned and peer dialogs, history with
// offsets, read receipts and lookups of basic groups and messages.
import { parsePeerKey } from '../lib/peer_key.js';
import { RpcError } from '../lib/rpc_error.js';
import { handlers as stateHandlers } from './updates.js';

// A page of one chat's messages: messages.channelMessages for channels (with the
// channel's pts), else messages.messages when it is the whole history and
// messages.messagesSlice with the total count when it is not.
export function messagesAnswer(account, key, page, count, whole) {
  const senders = page.flatMap((m) => account.mentionedPeers(key, m));
  const body = { messages: page.map((m) => account.messageObject(key, m)), ...account.records([key], senders) };
  if (parsePeerKey(key).kind === 'channel') {
    return { _: 'messages.channelMessages', pts: account.peers.entry(key).entry.pts ?? 1, count, topics: [], ...body };
  }
  return whole ? { _: 'messages.messages', ...body } : { _: 'messages.messagesSlice', count, ...body };
}

// Messages by ID; an ID that is gone (or a placeholder) answers messageEmpty.
export function messagesById(account, key, ids) {
  const history = account.history(key);
  return ids.map((input) => (input._ === 'inputMessageID' ? history.find(input.id) : null) ?? { _: 'messageEmpty', id: input.id ?? 0 });
}

function dialogPeerKeys(account, peers) {
  return peers.map((p) => {
    if (p._ === 'inputDialogPeer') return { key: account.resolveInputPeer(p.peer) };
    if (p._ === 'inputDialogPeerFolder') return { folderId: p.folderId };
    throw new RpcError(400, 'PEER_ID_INVALID');
  });
}

export default {
  'messages.getDialogs': ({ account }, params) => {
    const offsetPeer = !params.offsetPeer || params.offsetPeer._ === 'inputPeerEmpty' ? null : account.resolveInputPeer(params.offsetPeer);
    const { page, count, whole } = account.dialogs.slice({ ...params, folderId: params.folderId ?? 0, offsetPeer });
    const payload = account.dialogs.payload(page);
    return whole ? { _: 'messages.dialogs', ...payload } : { _: 'messages.dialogsSlice', count, ...payload };
  },

  'messages.getPinnedDialogs': (ctx, { folderId }) => ({
    _: 'messages.peerDialogs',
    ...ctx.account.dialogs.payload(ctx.account.dialogs.pinned(folderId)),
    state: stateHandlers['updates.getState'](ctx),
  }),

  // The records of every peer asked for come along, also for one without a dialog.
  'messages.getPeerDialogs': (ctx, { peers }) => {
    const { dialogs } = ctx.account;
    const wanted = dialogPeerKeys(ctx.account, peers);
    const found = wanted.map((w) => (w.key ? dialogs.find(w.key) : dialogs.folderEntry(w.folderId))).filter(Boolean);
    const keys = wanted.filter((w) => w.key).map((w) => w.key);
    return { _: 'messages.peerDialogs', ...dialogs.payload(found, keys), state: stateHandlers['updates.getState'](ctx) };
  },

  'messages.getHistory': ({ account }, params) => {
    const key = account.resolveInputPeer(params.peer);
    account.peers.checkReadable(key);
    const { page, count, whole } = account.history(key).slice(params);
    return messagesAnswer(account, key, page, count, whole);
  },

  'messages.readHistory': ({ account }, { peer, maxId }) => {
    const key = account.resolveInputPeer(peer);
    if (parsePeerKey(key).kind === 'channel') throw new RpcError(400, 'PEER_ID_INVALID');
    account.dialogs.markRead(key, maxId);
    account.state.pts += 1;
    return { _: 'messages.affectedMessages', pts: account.state.pts, ptsCount: 1 };
  },

  'messages.getChats': ({ account }, { id }) => ({
    _: 'messages.chats',
    chats: id.map((chatId) => {
      if (!account.peers.chats.has(Number(chatId))) throw new RpcError(400, 'CHAT_ID_INVALID');
      return account.peers.chatObject(Number(chatId));
    }),
  }),

  // Message IDs are shared by private chats and basic groups, so all their histories are searched.
  'messages.getMessages': ({ account }, { id }) => {
    const chats = [];
    const senders = [];
    const messages = id.map((input) => {
      if (input._ === 'inputMessageID') {
        for (const [key, history] of account.histories) {
          if (parsePeerKey(key).kind === 'channel') continue;
          const m = history.find(input.id);
          if (!m) continue;
          chats.push(key);
          senders.push(...account.mentionedPeers(key, m));
          return account.messageObject(key, m);
        }
      }
      return { _: 'messageEmpty', id: input.id ?? 0 };
    });
    return { _: 'messages.messages', messages, ...account.records(chats, senders) };
  },
};
