// The QR login of the scripted account, as Telegram runs it for one auth key: tokens
// handed out by auth.exportLoginToken, the "phone" that scans one of them (after the
// N-th export plus a delay, or on a command), the notice updateLoginToken to the
// exporting key's sessions, then success, a redirection to the DC that holds the
// account (auth.loginTokenMigrateTo, redeemed there by auth.importLoginToken), or the
// two-step password (SESSION_PASSWORD_NEEDED, account.getPassword, auth.checkPassword).
// Authorization stays per auth key: only the key that finishes the login is signed in.
import { RpcError } from './rpc_error.js';
import { DH_G, DH_PRIME, randomBytes } from './crypto.js';
import { SRP_ALGO, challenge, checkProof, verifier } from './srp.js';
import { toBuffer } from './tl_encoder.js';

const randomLong = () => randomBytes(8).readBigInt64LE(0);
const nowSeconds = () => Math.floor(Date.now() / 1000);

// `password` of the account description: a string, or {text, hint, salt1, salt2}.
function loadPassword(description) {
  if (description === null || description === undefined) return null;
  const spec = typeof description === 'string' ? { text: description } : description;
  if (typeof spec.text !== 'string') throw new Error('password must be a string or {"text": ...}');
  const salt1 = spec.salt1 === undefined ? randomBytes(40) : toBuffer(spec.salt1);
  const salt2 = spec.salt2 === undefined ? randomBytes(16) : toBuffer(spec.salt2);
  return { v: verifier(spec.text, salt1, salt2), salt1, salt2, hint: spec.hint };
}

function loadScenario(login = {}, dcIds) {
  const known = new Set(['scan_after_exports', 'scan_delay_ms', 'migrate_to', 'expires_seconds', 'import_expires_seconds']);
  for (const key of Object.keys(login)) if (!known.has(key)) throw new Error(`unknown login key ${key}`);
  const scenario = {
    scanAfterExports: login.scan_after_exports === undefined ? 1 : login.scan_after_exports,
    scanDelayMs: login.scan_delay_ms ?? 0,
    migrateTo: login.migrate_to ?? null,
    expiresSeconds: login.expires_seconds ?? 30,
    importExpiresSeconds: login.import_expires_seconds ?? 30,
  };
  if (scenario.migrateTo !== null && !dcIds.includes(scenario.migrateTo)) throw new Error(`login.migrate_to ${scenario.migrateTo} is not among dcs`);
  return scenario;
}

export class LoginFlow {
  constructor(fake, account) {
    this.fake = fake;
    this.account = account;
    this.scenario = loadScenario(account.raw.login, account.dcs.map((dc) => dc.id));
    this.password = loadPassword(account.raw.password);
    this.importTokens = new Map();
    this.timers = new Set();
    this.lastExporter = null;
  }

  stop() {
    for (const timer of this.timers) clearTimeout(timer);
    this.timers.clear();
  }

  log(dc, keyRecord, event, extra = {}) {
    this.fake.log.write({ dc: dc.id, kind: 'login', event, auth_key_id: keyRecord.id, ...extra });
  }

  // What the key has done so far in the login.
  stateOf(keyRecord) {
    keyRecord.login ??= { exports: 0, scanned: false, passwordPending: false, migrateToken: null };
    return keyRecord.login;
  }

  passwordPending(keyRecord) {
    return Boolean(keyRecord.login?.passwordPending);
  }

  authorization() {
    return { _: 'auth.authorization', user: this.account.peers.userObject(this.account.selfId) };
  }

  exportToken(dc, keyRecord) {
    const state = this.stateOf(keyRecord);
    if (state.passwordPending) throw new RpcError(401, 'SESSION_PASSWORD_NEEDED');
    if (state.scanned) {
      const target = this.scenario.migrateTo;
      if (target === null || target === dc.id) return this.finish(dc, keyRecord);
      if (!state.migrateToken) {
        state.migrateToken = randomBytes(32);
        this.importTokens.set(state.migrateToken.toString('hex'), { dcId: target, expiresAtMs: Date.now() + this.scenario.importExpiresSeconds * 1000, accepted: false });
      }
      return { _: 'auth.loginTokenMigrateTo', dcId: target, token: state.migrateToken };
    }
    state.exports++;
    this.lastExporter = { dc, keyRecord };
    if (state.exports === this.scenario.scanAfterExports) {
      // After the answer has left, as a phone can only scan a code that is shown.
      const timer = setTimeout(() => {
        this.timers.delete(timer);
        this.scan(dc, keyRecord);
      }, this.scenario.scanDelayMs);
      this.timers.add(timer);
    }
    return { _: 'auth.loginToken', expires: nowSeconds() + this.scenario.expiresSeconds, token: randomBytes(32) };
  }

  // The phone accepts the key's current token: Telegram tells the exporting key's
  // live sessions, and its next export finishes the login.
  scan(dc, keyRecord) {
    const state = this.stateOf(keyRecord);
    if (state.scanned) return;
    state.scanned = true;
    this.log(dc, keyRecord, 'scanned');
    dc.pushUpdates({ _: 'updateShort', update: { _: 'updateLoginToken' }, date: nowSeconds() }, { keyRecord });
  }

  // The stdin command: scans the token of the latest export (on one DC if given).
  scanLatest(dcId) {
    const latest = this.lastExporter;
    if (!latest || (dcId !== undefined && latest.dc.id !== dcId)) throw new Error('no login token has been exported there');
    this.scan(latest.dc, latest.keyRecord);
  }

  importToken(dc, keyRecord, token) {
    const entry = this.importTokens.get(token.toString('hex'));
    if (!entry || entry.dcId !== dc.id) throw new RpcError(400, 'AUTH_TOKEN_INVALID');
    if (entry.accepted) throw new RpcError(400, 'AUTH_TOKEN_ALREADY_ACCEPTED');
    if (Date.now() >= entry.expiresAtMs) throw new RpcError(400, 'AUTH_TOKEN_EXPIRED');
    entry.accepted = true;
    if (this.account.homeDc !== dc.id) {
      this.account.homeDc = dc.id;
      this.log(dc, keyRecord, 'home_dc', { home_dc: dc.id });
    }
    this.stateOf(keyRecord).scanned = true;
    return this.finish(dc, keyRecord);
  }

  // The scanned login ends here, or waits for the two-step password.
  finish(dc, keyRecord) {
    if (this.password) {
      this.stateOf(keyRecord).passwordPending = true;
      this.log(dc, keyRecord, 'password_needed');
      throw new RpcError(401, 'SESSION_PASSWORD_NEEDED');
    }
    this.signIn(dc, keyRecord);
    return { _: 'auth.loginTokenSuccess', authorization: this.authorization() };
  }

  signIn(dc, keyRecord) {
    keyRecord.userId = this.account.selfId;
    this.stateOf(keyRecord).passwordPending = false;
    this.log(dc, keyRecord, 'signed_in', { user_id: this.account.selfId });
  }

  // account.password with a fresh SRP challenge, which replaces the key's earlier one.
  passwordSettings(keyRecord) {
    const newAlgo = { _: SRP_ALGO, salt1: randomBytes(8), salt2: randomBytes(16), g: DH_G, p: DH_PRIME };
    const common = { _: 'account.password', newAlgo, newSecureAlgo: { _: 'securePasswordKdfAlgoPBKDF2HMACSHA512iter100000', salt: randomBytes(8) }, secureRandom: randomBytes(32) };
    if (!this.password) return common;
    const { salt1, salt2, v, hint } = this.password;
    const { b, B } = challenge(v);
    const id = randomLong();
    keyRecord.srp = { id, b, B };
    return { ...common, hasPassword: true, currentAlgo: { _: SRP_ALGO, salt1, salt2, g: DH_G, p: DH_PRIME }, srpB: B, srpId: id, hint };
  }

  // A challenge answers one check, right or wrong; an older or spent srp_id is stale.
  checkPassword(dc, keyRecord, input) {
    if (keyRecord.userId === null && !this.passwordPending(keyRecord)) throw new RpcError(401, 'AUTH_KEY_UNREGISTERED');
    if (input._ !== 'inputCheckPasswordSRP' || !this.password) throw new RpcError(400, 'PASSWORD_HASH_INVALID');
    const current = keyRecord.srp;
    if (!current || current.id !== input.srpId) throw new RpcError(400, 'SRP_ID_INVALID');
    keyRecord.srp = null;
    const { v, salt1, salt2 } = this.password;
    if (!checkProof({ v, salt1, salt2, b: current.b, B: current.B }, input.A, input.M1)) {
      this.log(dc, keyRecord, 'password_wrong');
      throw new RpcError(400, 'PASSWORD_HASH_INVALID');
    }
    if (keyRecord.userId === null) this.signIn(dc, keyRecord);
    return this.authorization();
  }
}
