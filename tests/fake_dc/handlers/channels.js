// channels.*: channel lookups, channel messages and channel read receipts.
import { RpcError, parsePeerKey } from '../lib/account.js';
import { messagesAnswer, readInbox } from './messages.js';

export default {
  'channels.getChannels': ({ account }, { id }) => ({
    _: 'messages.chats',
    chats: id.map((input) => account.channelObject(parsePeerKey(account.resolveInputPeer(input)).id)),
  }),

  'channels.getMessages': ({ account }, { channel, id }) => {
    const key = account.resolveInputPeer(channel);
    const history = account.history(key);
    const page = id.map((input) => history.find((m) => input._ === 'inputMessageID' && m.id === input.id) ?? { _: 'messageEmpty', id: input.id ?? 0 });
    return messagesAnswer(account, key, page, page.length, true);
  },

  'channels.readHistory': ({ account }, { channel, maxId }) => {
    const key = account.resolveInputPeer(channel);
    if (parsePeerKey(key).kind !== 'channel') throw new RpcError(400, 'CHANNEL_INVALID');
    readInbox(account, key, maxId);
    return true;
  },
};
