// contacts.*: username resolution.
import { peerObject } from '../lib/peer_key.js';
import { RpcError } from '../lib/rpc_error.js';

export default {
  'contacts.resolveUsername': ({ account }, { username }) => {
    if (!/^[A-Za-z0-9_]{1,64}$/.test(username)) throw new RpcError(400, 'USERNAME_INVALID');
    const key = account.peers.findUsername(username);
    if (!key) throw new RpcError(400, 'USERNAME_NOT_OCCUPIED');
    return { _: 'contacts.resolvedPeer', peer: peerObject(key), ...account.records([key]) };
  },
};
