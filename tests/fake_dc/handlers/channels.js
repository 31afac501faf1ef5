// channels.*: channel lookups, channel messages and channel read receipts.
import { parsePeerKey } from '../lib/peer_key.js';
import { RpcError } from '../lib/rpc_error.js';
import { messagesAnswer, messagesById } from './messages.js';

function channelKey(account, input) {
  const key = account.resolveInputPeer(input);
  if (parsePeerKey(key).kind !== 'channel') throw new RpcError(400, 'CHANNEL_INVALID');
  return key;
}

export default {
  'channels.getChannels': ({ account }, { id }) => ({
    _: 'messages.chats',
    chats: id.map((input) => account.peers.channelObject(parsePeerKey(channelKey(account, input)).id)),
  }),

  'channels.getMessages': ({ account }, { channel, id }) => {
    const key = channelKey(account, channel);
    account.peers.checkReadable(key);
    const page = messagesById(account, key, id);
    return messagesAnswer(account, key, page, page.length, true);
  },

  'channels.readHistory': ({ account }, { channel, maxId }) => {
    const key = channelKey(account, channel);
    account.peers.checkReadable(key);
    account.dialogs.markRead(key, maxId);
    return true;
  },
};
