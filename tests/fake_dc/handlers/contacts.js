// contacts.*: username resolution.
import { RpcError } from '../lib/account.js';

export default {
  'contacts.resolveUsername': ({ account }, { username }) => {
    if (!/^[A-Za-z0-9_]{1,64}$/.test(username)) throw new RpcError(400, 'USERNAME_INVALID');
    const key = account.findUsername(username);
    if (!key) throw new RpcError(400, 'USERNAME_NOT_OCCUPIED');
    return { _: 'contacts.resolvedPeer', peer: account.peerObject(key), ...account.peersFor([key]) };
  },
};

