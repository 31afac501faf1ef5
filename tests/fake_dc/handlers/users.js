// users.*: user records for input users (the signed-in account through inputUserSelf).
import { parsePeerKey } from '../lib/peer_key.js';
import { RpcError } from '../lib/rpc_error.js';

const userId = (account, input) => parsePeerKey(account.resolveInputPeer(input)).id;

export default {
  // Unknown users and wrong access hashes are left out of the answer, as Telegram does.
  'users.getUsers': ({ account }, { id }) => {
    const out = [];
    for (const input of id) {
      try {
        out.push(account.peers.userObject(userId(account, input)));
      } catch (err) {
        if (!(err instanceof RpcError)) throw err;
      }
    }
    return out;
  },

  'users.getFullUser': ({ account }, { id }) => {
    const found = userId(account, id);
    const u = account.peers.users.get(found);
    return {
      _: 'users.userFull',
      fullUser: { _: 'userFull', id: found, about: u.about, settings: { _: 'peerSettings' }, notifySettings: { _: 'peerNotifySettings' }, commonChatsCount: 0 },
      chats: [],
      users: [account.peers.userObject(found)],
    };
  },
};
