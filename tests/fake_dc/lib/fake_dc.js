// The fake Telegram: several data centers in one process, one scripted account, the
// fault injector and the request log. Tests in Node use this class directly; other
// tests start server.js, which wraps it.
import { createPrivateKey, createPublicKey } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { Account } from './account.js';
import { randomBytes, rsaFingerprint } from './crypto.js';
import { DataCenter } from './data_center.js';
import { fileDigest } from './files.js';
import { Injector } from './injector.js';
import { RequestLog } from './json_log.js';
import { LoginFlow } from './login_flow.js';
import { RpcError } from './rpc_error.js';
import { unwrapRequest } from './tl_decoder.js';
import { serializeObject } from './tl_encoder.js';
import { handlers, requiresAuthorization } from '../handlers/index.js';

const KEY_DIR = fileURLToPath(new URL('../keys/', import.meta.url));

export function loadTestRsaKey() {
  const privatePem = readFileSync(KEY_DIR + 'test_rsa_private.pem', 'utf8');
  const publicPem = readFileSync(KEY_DIR + 'test_rsa_public.pem', 'utf8');
  return {
    privateKey: createPrivateKey(privatePem),
    publicKey: createPublicKey(publicPem),
    publicPem,
    publicPath: KEY_DIR + 'test_rsa_public.pem',
    fingerprint: rsaFingerprint(publicPem),
  };
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export class FakeDc {
  constructor({ account, logPath = null, host = '127.0.0.1', quiet = false }) {
    this.account = account instanceof Account ? account : new Account(account);
    this.host = host;
    this.quiet = quiet;
    this.log = new RequestLog(logPath);
    this.logPath = logPath;
    this.rsaKey = loadTestRsaKey();
    this.injector = new Injector(this.account.raw.inject ?? []);
    this.handlers = { ...handlers };
    this.login = new LoginFlow(this, this.account);
    this.dcs = new Map();
    for (const spec of this.account.dcs) {
      const dc = new DataCenter(this, spec.id);
      const key = spec.auth_key ? Buffer.from(spec.auth_key, 'hex') : randomBytes(256);
      if (key.length !== 256) throw new Error(`auth_key of DC ${spec.id} must be 256 bytes`);
      const authorized = spec.authorized ?? (spec.id === this.account.homeDc && this.account.loggedIn);
      dc.addAuthKey(key, { userId: authorized ? this.account.selfId : null });
      dc.permanentKey = key;
      this.dcs.set(spec.id, dc);
    }
  }

  async start() {
    for (const spec of this.account.dcs) await this.dcs.get(spec.id).listen(this.host, spec.port ?? 0);
    return this;
  }

  async stop() {
    this.login.stop();
    await Promise.all([...this.dcs.values()].map((dc) => dc.close()));
    this.log.close();
  }

  dc(id) {
    return this.dcs.get(id);
  }

  encodeUpdates(updates) {
    return serializeObject(updates);
  }

  // What a test needs to reach the data centers and check its results.
  readyInfo() {
    const account = this.account;
    return {
      pid: process.pid,
      host: this.host,
      home_dc: account.homeDc,
      layer: 223,
      dcs: [...this.dcs.values()].map((dc) => {
        const record = [...dc.authKeys.values()].find((r) => r.key === dc.permanentKey);
        return { id: dc.id, host: this.host, port: dc.port, auth_key: dc.permanentKey.toString('hex'), auth_key_id: record.id, authorized: record.userId !== null };
      }),
      rsa: { fingerprint: this.rsaKey.fingerprint.toString(), public_key_pem: this.rsaKey.publicPem, public_key_path: this.rsaKey.publicPath },
      state: { ...account.state },
      self: account.selfId === null ? null : { id: account.selfId, access_hash: account.peers.users.get(account.selfId).accessHash.toString() },
      peers: account.peers.readyRows(),
      files: [...account.files.keys()].map((location) => {
        const { file, bytes } = account.fileContent(location);
        return { location, dc: file.dc ?? account.homeDc, size: bytes.length, sha256: fileDigest(file) };
      }),
      log: this.logPath,
    };
  }

  // One API request (already taken out of its envelope): log it, apply any injected
  // fault, run its handler and queue the answer on the session.
  dispatch({ dc, connection, session, msgId, seqNo, request }) {
    const { request: inner, wrappers } = unwrapRequest(request);
    const method = inner._;
    const init = wrappers.find((w) => w._ === 'initConnection');
    if (init) session.initConnection = init;
    const action = this.injector.forRequest(dc.id, method, inner);
    const params = Object.fromEntries(Object.entries(inner).filter(([key]) => key !== '_'));
    this.log.write({
      dc: dc.id,
      conn: connection.id,
      kind: 'rpc',
      method,
      params,
      wrappers,
      msg_id: msgId,
      session_id: session.id,
      auth_key_id: session.keyRecord.id,
      ...(action ? { injected: action } : {}),
    });
    if (action?.badSalt) {
      // The salt changed just before the request arrived: it is refused unread, and the
      // client sends it again with the new salt.
      dc.rotateSalt(session.keyRecord);
      connection.refuseSalt(session, { msgId, seqNo }, { unread: true });
      return;
    }
    // From its first API call on, the session gets the account's updates, as with Telegram;
    // one that only had messages refused (a client that restarted its session after a clock
    // correction leaves one behind) gets none.
    session.calledApi = true;
    this.run({ dc, connection, session, msgId, method, params: inner, wrappers, action }).catch((err) => {
      this.log.write({ dc: dc.id, conn: connection.id, kind: 'server_error', method, message: String(err.stack ?? err) });
      if (!this.quiet) process.stderr.write(`fake DC ${dc.id}: ${method} failed: ${err.stack ?? err}\n`);
      session.answerError(msgId, 500, 'INTERNAL');
    });
  }

  async run({ dc, connection, session, msgId, method, params, wrappers, action }) {
    if (action?.delayMs) await sleep(action.delayMs);
    const replaces = action && (action.drop || action.error || action.result !== undefined || action.noAnswer);
    if (replaces && !action.apply) {
      if (action.cutFrame) session.breakNextFrame('cut');
      if (action.oversizedFrame) session.breakNextFrame('oversized');
      this.answerInjected({ connection, session, msgId, action });
      return;
    }
    const keyRecord = session.keyRecord;
    const ctx = { fake: this, account: this.account, dc, connection, session, keyRecord, userId: keyRecord.userId, wrappers, action };
    let answer;
    try {
      answer = { result: await this.handle(ctx, method, params) };
    } catch (err) {
      if (!(err instanceof RpcError)) throw err;
      answer = { error: err };
    }
    if (action?.cutFrame) session.breakNextFrame('cut');
    if (action?.oversizedFrame) session.breakNextFrame('oversized');
    // With `apply` the handler's changes stay while the injected action replaces its answer.
    if (replaces) this.answerInjected({ connection, session, msgId, action });
    else if (answer.error) session.answerError(msgId, answer.error.code, answer.error.rpcMessage);
    else session.answerResult(msgId, answer.result);
  }

  answerInjected({ connection, session, msgId, action }) {
    if (action.noAnswer) return;
    if (action.drop) connection.close();
    else if (action.error) session.answerError(msgId, action.error.code, action.error.message);
    else session.answerResult(msgId, action.result);
  }

  handle(ctx, method, params) {
    const handler = this.handlers[method];
    if (requiresAuthorization(method) && ctx.keyRecord.userId === null) {
      // A key between the QR scan and the two-step password is told what is missing.
      throw new RpcError(401, this.login.passwordPending(ctx.keyRecord) ? 'SESSION_PASSWORD_NEEDED' : 'AUTH_KEY_UNREGISTERED');
    }
    if (!handler) throw new RpcError(400, 'FAKE_DC_NO_HANDLER');
    return handler(ctx, params);
  }
}
