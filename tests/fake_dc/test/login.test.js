// The QR login as a client walks it: tokens until the scan, the pushed notice, success
// or a redirection to another DC, expired tokens, and the two-step password with the
// test client's own SRP code. Authorization is checked per auth key throughout.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { randomBytes } from 'node:crypto';
import { ClientTransport, EncryptedSession } from './client/mini_client.js';
import { srpProof } from './client/srp_client.js';
import { dcInfo, openSession, startFake } from './helpers.js';

const exportToken = { _: 'auth.exportLoginToken', apiId: 12345, apiHash: '0123456789abcdef0123456789abcdef', exceptIds: [] };
const getState = { _: 'updates.getState' };
const getSelf = { _: 'users.getUsers', id: [{ _: 'inputUserSelf' }] };
const signedOut = { code: 401, rpcMessage: 'AUTH_KEY_UNREGISTERED' };
const passwordNeeded = { code: 401, rpcMessage: 'SESSION_PASSWORD_NEEDED' };

async function withLogin(changes, body) {
  const fake = await startFake({ logged_in: false, ...changes });
  const sessions = [];
  // A session on the DC's permanent key, or on a second key made for the test.
  const open = async (dcId, { otherKey = false } = {}) => {
    let session;
    if (otherKey) {
      const key = randomBytes(256);
      fake.dc(dcId).addAuthKey(key);
      session = new EncryptedSession(await ClientTransport.connect(dcInfo(fake, dcId).port, { dcId }), key);
    } else {
      session = await openSession(fake, dcId);
    }
    sessions.push(session);
    return session;
  };
  try {
    await body(fake, open);
  } finally {
    for (const session of sessions) session.close();
    await fake.stop();
  }
}

const call = async (session, request) => (await session.invoke(request)).value;
const loginEvents = (fake) => fake.log.entries.filter((e) => e.kind === 'login').map((e) => [e.dc, e.event]);
const isLoginNotice = (update) => update?._ === 'updateShort' && update.update._ === 'updateLoginToken';

test('a scan without password: tokens until the N-th export, the notice, then success on that key only', () => withLogin({ login: { scan_after_exports: 2 } }, async (fake, open) => {
  const dc2 = await open(2);
  const bystander = await open(2, { otherKey: true });
  await call(bystander, { _: 'help.getNearestDc' });
  for (const request of [getState, getSelf]) await assert.rejects(dc2.invoke(request), signedOut);
  const before = Math.floor(Date.now() / 1000);
  const first = await call(dc2, exportToken);
  const after = Math.floor(Date.now() / 1000);
  assert.equal(first._, 'auth.loginToken');
  assert.equal(first.token.length, 32);
  assert.ok(first.expires >= before + 30 && first.expires <= after + 30, `expires ${first.expires - before} s ahead`);
  assert.equal(await dc2.nextUpdate(200), null, 'no notice before the scan');
  const second = await call(dc2, exportToken);
  assert.notDeepEqual(Buffer.from(second.token), Buffer.from(first.token));
  assert.ok(isLoginNotice(await dc2.nextUpdate()));
  assert.equal(await bystander.nextUpdate(100), null, 'the notice goes to the exporting key only');
  const success = await call(dc2, exportToken);
  assert.equal(success._, 'auth.loginTokenSuccess');
  assert.deepEqual([success.authorization._, success.authorization.user.id, success.authorization.user.self], ['auth.authorization', 1000, true]);
  assert.equal((await call(dc2, getState)).pts, 100);
  assert.equal((await call(dc2, getSelf))[0].username, 'ada');
  const dc1 = await open(1);
  await assert.rejects(dc1.invoke(getState), signedOut);
  await assert.rejects(bystander.invoke(getState), signedOut);
  assert.deepEqual(loginEvents(fake), [[2, 'scanned'], [2, 'signed_in']]);
  assert.equal(fake.readyInfo().dcs.find((d) => d.id === 2).authorized, true);
}));

test('a scan that migrates: the token is redeemed on the other DC, which becomes home', () => withLogin({ login: { migrate_to: 4, scan_delay_ms: 50 } }, async (fake, open) => {
  const dc2 = await open(2);
  assert.equal((await call(dc2, exportToken))._, 'auth.loginToken');
  assert.ok(isLoginNotice(await dc2.nextUpdate()));
  const migrate = await call(dc2, exportToken);
  assert.deepEqual([migrate._, migrate.dcId], ['auth.loginTokenMigrateTo', 4]);
  assert.deepEqual(await call(dc2, exportToken), migrate, 'the redirection is repeated until redeemed');
  const importToken = { _: 'auth.importLoginToken', token: migrate.token };
  await assert.rejects(dc2.invoke(importToken), { code: 400, rpcMessage: 'AUTH_TOKEN_INVALID' });
  const dc4 = await open(4);
  await assert.rejects(dc4.invoke({ ...importToken, token: Buffer.from('forged') }), { rpcMessage: 'AUTH_TOKEN_INVALID' });
  const success = await call(dc4, importToken);
  assert.deepEqual([success._, success.authorization.user.id], ['auth.loginTokenSuccess', 1000]);
  await assert.rejects(dc4.invoke(importToken), { rpcMessage: 'AUTH_TOKEN_ALREADY_ACCEPTED' });
  assert.equal((await call(dc4, getState)).pts, 100);
  await assert.rejects(dc2.invoke(getState), signedOut);
  const ready = fake.readyInfo();
  assert.equal(ready.home_dc, 4);
  assert.deepEqual(ready.dcs.map((d) => [d.id, d.authorized]), [[1, false], [2, false], [4, true]]);
  assert.equal((await call(dc4, { _: 'help.getNearestDc' })).nearestDc, 4);
  assert.deepEqual(loginEvents(fake), [[2, 'scanned'], [4, 'home_dc'], [4, 'signed_in']]);
}));

test('expired tokens: a past expiry, injected AUTH_RESTART and AUTH_TOKEN_EXPIRED, a stale redirection', () => withLogin({
  login: { migrate_to: 4, scan_after_exports: 2, expires_seconds: -5, import_expires_seconds: 0 },
  inject: [{ method: 'auth.exportLoginToken', error: 'AUTH_RESTART' }, { method: 'auth.exportLoginToken', skip: 1, error: 'AUTH_TOKEN_EXPIRED' }],
}, async (fake, open) => {
  const dc2 = await open(2);
  await assert.rejects(dc2.invoke(exportToken), { code: 500, rpcMessage: 'AUTH_RESTART' });
  const token = await call(dc2, exportToken);
  assert.ok(token.expires < Date.now() / 1000, 'the token has expired already');
  await assert.rejects(dc2.invoke(exportToken), { code: 400, rpcMessage: 'AUTH_TOKEN_EXPIRED' });
  assert.equal(await dc2.nextUpdate(200), null, 'refused exports do not count towards the scan');
  assert.equal((await call(dc2, exportToken))._, 'auth.loginToken');
  assert.ok(isLoginNotice(await dc2.nextUpdate()));
  const migrate = await call(dc2, exportToken);
  const dc4 = await open(4);
  await assert.rejects(dc4.invoke({ _: 'auth.importLoginToken', token: migrate.token }), { code: 400, rpcMessage: 'AUTH_TOKEN_EXPIRED' });
  await assert.rejects(dc4.invoke(getState), signedOut);
  // Starting over on the new DC: a fresh token, a scan there, and no redirection.
  assert.equal((await call(dc4, exportToken))._, 'auth.loginToken');
  assert.equal((await call(dc4, exportToken))._, 'auth.loginToken');
  assert.ok(isLoginNotice(await dc4.nextUpdate()));
  assert.equal((await call(dc4, exportToken))._, 'auth.loginTokenSuccess');
  assert.equal((await call(dc4, getState)).pts, 100);
}));

async function scanWithPassword(open) {
  const dc2 = await open(2);
  await call(dc2, exportToken);
  assert.ok(isLoginNotice(await dc2.nextUpdate()));
  await assert.rejects(dc2.invoke(exportToken), passwordNeeded);
  return dc2;
}

const check = (settings, password) => ({ _: 'auth.checkPassword', password: { _: 'inputCheckPasswordSRP', srpId: settings.srpId, ...srpProof({ password, algo: settings.currentAlgo, srpB: settings.srpB }) } });

test('the two-step password: one wrong and one right attempt, each on a fresh challenge', () => withLogin({ password: { text: 'hunter2 – пароль', hint: 'the usual' } }, async (fake, open) => {
  const dc2 = await scanWithPassword(open);
  await assert.rejects(dc2.invoke(exportToken), passwordNeeded);
  await assert.rejects(dc2.invoke(getState), passwordNeeded);
  const settings = await call(dc2, { _: 'account.getPassword' });
  assert.equal(settings.hasPassword, true);
  assert.equal(settings.hint, 'the usual');
  const algo = settings.currentAlgo;
  assert.deepEqual([algo._, algo.g, algo.p.length, algo.salt1.length, algo.salt2.length, settings.srpB.length], ['passwordKdfAlgoSHA256SHA256PBKDF2HMACSHA512iter100000SHA256ModPow', 3, 256, 40, 16, 256]);
  assert.equal(Buffer.from(algo.p).toString('hex').slice(0, 16), 'c71caeb9c6b1c904');
  await assert.rejects(dc2.invoke(check(settings, 'hunter2')), { code: 400, rpcMessage: 'PASSWORD_HASH_INVALID' });
  await assert.rejects(dc2.invoke(getState), passwordNeeded);
  const again = await call(dc2, { _: 'account.getPassword' });
  assert.notEqual(again.srpId.toString(), settings.srpId.toString());
  assert.notDeepEqual(Buffer.from(again.srpB), Buffer.from(settings.srpB));
  assert.deepEqual(Buffer.from(again.currentAlgo.salt1), Buffer.from(algo.salt1), 'the salts belong to the password');
  const authorization = await call(dc2, check(again, 'hunter2 – пароль'));
  assert.deepEqual([authorization._, authorization.user.id], ['auth.authorization', 1000]);
  assert.equal((await call(dc2, getState)).pts, 100);
  assert.deepEqual(loginEvents(fake), [[2, 'scanned'], [2, 'password_needed'], [2, 'password_wrong'], [2, 'signed_in']]);
}));

test('SRP_ID_INVALID for a replaced or spent challenge; no check before the scan', () => withLogin({ password: 'secret', login: { scan_after_exports: null } }, async (fake, open) => {
  const dc2 = await open(2);
  const early = await call(dc2, { _: 'account.getPassword' });
  await assert.rejects(dc2.invoke(check(early, 'secret')), signedOut);
  await call(dc2, exportToken);
  assert.equal(await dc2.nextUpdate(200), null, 'no automatic scan');
  fake.login.scanLatest(2);
  assert.ok(isLoginNotice(await dc2.nextUpdate()));
  await assert.rejects(dc2.invoke(exportToken), passwordNeeded);
  const first = await call(dc2, { _: 'account.getPassword' });
  const second = await call(dc2, { _: 'account.getPassword' });
  await assert.rejects(dc2.invoke(check(first, 'secret')), { code: 400, rpcMessage: 'SRP_ID_INVALID' });
  await assert.rejects(dc2.invoke(check(second, 'wrong')), { rpcMessage: 'PASSWORD_HASH_INVALID' });
  await assert.rejects(dc2.invoke(check(second, 'secret')), { rpcMessage: 'SRP_ID_INVALID' });
  const third = await call(dc2, { _: 'account.getPassword' });
  assert.equal((await call(dc2, check(third, 'secret'))).user.id, 1000);
}));

test('the redirected login with a password asks for it on the new DC', () => withLogin({ password: 'secret', login: { migrate_to: 1 } }, async (fake, open) => {
  const dc2 = await open(2);
  await call(dc2, exportToken);
  assert.ok(isLoginNotice(await dc2.nextUpdate()));
  const migrate = await call(dc2, exportToken);
  const dc1 = await open(1);
  await assert.rejects(dc1.invoke({ _: 'auth.importLoginToken', token: migrate.token }), passwordNeeded);
  await assert.rejects(dc2.invoke(check(await call(dc2, { _: 'account.getPassword' }), 'secret')), signedOut);
  const authorization = await call(dc1, check(await call(dc1, { _: 'account.getPassword' }), 'secret'));
  assert.equal(authorization.user.id, 1000);
  assert.equal(fake.readyInfo().home_dc, 1);
}));

test('an account without a password answers settings without a current algorithm', () => withLogin({}, async (fake, open) => {
  const dc2 = await open(2);
  const settings = await call(dc2, { _: 'account.getPassword' });
  assert.deepEqual([settings.hasPassword, settings.currentAlgo, settings.srpB], [false, undefined, undefined]);
  assert.equal(settings.newAlgo._, 'passwordKdfAlgoSHA256SHA256PBKDF2HMACSHA512iter100000SHA256ModPow');
}));
