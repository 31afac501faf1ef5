// users.*: user objects for input users (the signed-in account through inputUserSelf).
import { RpcError, parsePeerKey } from '../lib/account.js';

export default {
  // Unknown users and wrong access hashes are left out of the answer, as Telegram does.
  'users.getUsers': ({ account }, { id }) => {
    const out = [];
    for (const input of id) {
      try {
        out.push(account.userObject(parsePeerKey(account.resolveInputPeer(input)).id));
      } catch (err) {
        if (!(err instanceof RpcError)) throw err;
      }
    }
    return out;
  },

  'users.getFullUser': ({ account }, { id }) => {
    const key = account.resolveInputPeer(id);
    const userId = parsePeerKey(key).id;
    const u = account.users.get(userId);
    return {
      _: 'users.userFull',
      fullUser: { _: 'userFull', id: userId, about: u.about, settings: { _: 'peerSettings' }, notifySettings: { _: 'peerNotifySettings' }, commonChatsCount: 0 },
      chats: [],
      users: [account.userObject(userId)],
    };
  },
};
