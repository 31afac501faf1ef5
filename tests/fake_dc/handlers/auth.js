// auth.*: the QR login with its two-step password check (run by the fake's login
// flow), and moving a signed-in authorization to another data center.
import { RpcError } from '../lib/rpc_error.js';
import { randomBytes } from '../lib/crypto.js';

export default {
  'auth.exportLoginToken': ({ fake, dc, keyRecord }) => fake.login.exportToken(dc, keyRecord),

  'auth.importLoginToken': ({ fake, dc, keyRecord }, { token }) => fake.login.importToken(dc, keyRecord, token),

  'auth.checkPassword': ({ fake, dc, keyRecord }, { password }) => fake.login.checkPassword(dc, keyRecord, password),

  'auth.exportAuthorization': ({ account, fake, dc, userId }, { dcId }) => {
    if (dcId === dc.id || !fake.dc(dcId)) throw new RpcError(400, 'DC_ID_INVALID');
    const id = randomBytes(8).readBigInt64LE(0);
    const bytes = randomBytes(128);
    account.exported.set(id.toString(), { dcId, userId, bytes });
    return { _: 'auth.exportedAuthorization', id, bytes };
  },

  'auth.importAuthorization': ({ account, dc, keyRecord }, { id, bytes }) => {
    const exported = account.exported.get(id.toString());
    if (!exported || exported.dcId !== dc.id || !exported.bytes.equals(bytes)) throw new RpcError(400, 'AUTH_BYTES_INVALID');
    account.exported.delete(id.toString());
    keyRecord.userId = exported.userId;
    return { _: 'auth.authorization', user: account.peers.userObject(exported.userId) };
  },
};
