// Scripted faults: RPC errors (once, after skips, by parameters), migrations,
// unregistered keys, delays, canned answers and dropped connections.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import Long from 'long';
import { defaultErrorCode } from '../lib/injector.js';
import { openSession, rpcEntries, serverSalt, startFake } from './helpers.js';

const getState = { _: 'updates.getState' };

async function withFake(inject, body) {
  const fake = await startFake({ inject });
  try {
    await body(fake);
  } finally {
    await fake.stop();
  }
}

test('an error injected once fails the first matching call only', () => withFake([{ method: 'updates.getState', error: 'FLOOD_WAIT_3' }], async (fake) => {
  const session = await openSession(fake, 2);
  await assert.rejects(session.invoke(getState), { code: 420, rpcMessage: 'FLOOD_WAIT_3' });
  assert.equal((await session.invoke(getState)).value._, 'updates.state');
  const entries = rpcEntries(fake, 'updates.getState');
  assert.deepEqual(entries.map((e) => e.injected?.error?.message ?? null), ['FLOOD_WAIT_3', null]);
  session.close();
}));

test('skip, times, dc and parameter matching select the calls', () => withFake([
  { method: 'contacts.resolveUsername', match: { username: 'bob' }, skip: 1, times: 2, error: 'USERNAME_INVALID' },
  { method: 'updates.getState', dc: 1, error: 'PHONE_MIGRATE_2', times: null },
], async (fake) => {
  const session = await openSession(fake, 2);
  const resolve = (username) => session.invoke({ _: 'contacts.resolveUsername', username }).then(() => 'ok', (e) => e.rpcMessage);
  const outcomes = [];
  for (const name of ['bob', 'news', 'bob', 'bob', 'bob']) outcomes.push(await resolve(name));
  assert.deepEqual(outcomes, ['ok', 'ok', 'USERNAME_INVALID', 'USERNAME_INVALID', 'ok']);
  assert.equal((await session.invoke(getState)).value._, 'updates.state');
  const dc1 = await openSession(fake, 1);
  for (let i = 0; i < 2; i++) await assert.rejects(dc1.invoke(getState), { code: 303, rpcMessage: 'PHONE_MIGRATE_2' });
  session.close();
  dc1.close();
}));

test('a key that is not signed in gets 401 from every DC but its home', () => withFake([], async (fake) => {
  const dc1 = await openSession(fake, 1);
  await assert.rejects(dc1.invoke(getState), { code: 401, rpcMessage: 'AUTH_KEY_UNREGISTERED' });
  assert.equal((await dc1.invoke({ _: 'help.getNearestDc' })).value.nearestDc, 2);
  dc1.close();
}));

test('an injected delay holds the answer back while others pass', () => withFake([{ method: 'users.getUsers', delay_ms: 300 }], async (fake) => {
  const session = await openSession(fake, 2);
  await session.invoke(getState);
  const order = [];
  const slow = session.invoke({ _: 'users.getUsers', id: [{ _: 'inputUserSelf' }] }).then(() => order.push('users'));
  const fast = session.invoke(getState).then(() => order.push('state'));
  const started = Date.now();
  await Promise.all([slow, fast]);
  assert.deepEqual(order, ['state', 'users']);
  assert.ok(Date.now() - started >= 280);
  session.close();
}));

test('a canned result replaces the handler\'s answer', () => withFake([{ method: 'channels.readHistory', result: false }], async (fake) => {
  const session = await openSession(fake, 2);
  const request = { _: 'channels.readHistory', channel: { _: 'inputChannel', channelId: 4000, accessHash: Long.fromNumber(9004) }, maxId: 2 };
  assert.equal((await session.invoke(request)).value, false);
  assert.equal((await session.invoke(request)).value, true);
  session.close();
}));

test('a request can drop its connection, and a connection can drop on its N-th packet', () => withFake([
  { method: 'messages.getPinnedDialogs', drop: true },
  { drop_after_messages: 3, dc: 4 },
], async (fake) => {
  const session = await openSession(fake, 2);
  await assert.rejects(session.invoke({ _: 'messages.getPinnedDialogs', folderId: 0 }), /connection closed/);
  const again = await openSession(fake, 2);
  assert.equal((await again.invoke({ _: 'messages.getPinnedDialogs', folderId: 0 })).value._, 'messages.peerDialogs');
  again.close();

  const dc4 = await openSession(fake, 4, { salt: serverSalt(fake, 4) });
  const ping = (n) => dc4.invoke({ _: 'mt_ping', pingId: Long.fromNumber(n) });
  await ping(1);
  await ping(2);
  await assert.rejects(ping(3), /connection closed/);
  const dc4Again = await openSession(fake, 4);
  for (let n = 0; n < 4; n++) await dc4Again.invoke({ _: 'mt_ping', pingId: Long.fromNumber(n) });
  dc4Again.close();
}));

test('an answer that cannot be written becomes 500 INTERNAL and the server goes on', () => withFake([{ method: 'updates.getState', result: { _: 'noSuchConstructor' } }], async (fake) => {
  const session = await openSession(fake, 2);
  await assert.rejects(session.invoke(getState), { code: 500, rpcMessage: 'INTERNAL' });
  assert.equal((await session.invoke(getState)).value._, 'updates.state');
  assert.equal(fake.log.entries.filter((e) => e.kind === 'server_error').length, 1);
  session.close();
}));

test('error codes follow the error names', () => {
  const table = [['FLOOD_WAIT_3', 420], ['PHONE_MIGRATE_2', 303], ['FILE_MIGRATE_4', 303], ['USER_MIGRATE_1', 303], ['AUTH_KEY_UNREGISTERED', 401], ['SESSION_PASSWORD_NEEDED', 401], ['PEER_ID_INVALID', 400], ['INTERNAL', 500], ['AUTH_RESTART', 500], ['AUTH_TOKEN_EXPIRED', 400]];
  for (const [name, code] of table) assert.equal(defaultErrorCode(name), code, name);
});

test('with apply the handler\'s changes stay while the answer is withheld', () => withFake([{ method: 'messages.readHistory', apply: true, no_answer: true }], async (fake) => {
  const session = await openSession(fake, 2);
  const bob = { _: 'inputPeerUser', userId: 2000, accessHash: Long.fromNumber(8002) };
  let answered = false;
  session.invoke({ _: 'messages.readHistory', peer: bob, maxId: 4 }).then(() => (answered = true), () => {});
  const state = (await session.invoke({ _: 'messages.getPeerDialogs', peers: [{ _: 'inputDialogPeer', peer: bob }] })).value;
  assert.deepEqual([state.dialogs[0].readInboxMaxId, state.dialogs[0].unreadCount, answered], [4, 0, false]);
  assert.equal(rpcEntries(fake, 'messages.readHistory')[0].injected.noAnswer, true);
  session.close();
}));

test('a refused salt is rotated and the resent request is answered once', () => withFake([{ method: 'updates.getState', bad_salt: true }], async (fake) => {
  const session = await openSession(fake, 2, { salt: serverSalt(fake, 2) });
  const before = serverSalt(fake, 2);
  assert.equal((await session.invoke(getState)).value._, 'updates.state');
  assert.notEqual(serverSalt(fake, 2), before);
  assert.equal(session.salt, serverSalt(fake, 2));
  const refusals = fake.log.entries.filter((e) => e.kind === 'service' && e.method === 'bad_server_salt');
  assert.equal(refusals.length, 1);
  assert.deepEqual(rpcEntries(fake, 'updates.getState').map((e) => Boolean(e.injected?.badSalt)), [true, false]);
  session.close();
}));

test('an answer can leave in a cut frame or in one announcing too many bytes', () => withFake([
  { method: 'updates.getState', cut_frame: true },
  { method: 'users.getUsers', oversized_frame: true },
], async (fake) => {
  const cut = await openSession(fake, 2);
  await assert.rejects(cut.invoke(getState), /connection closed/);
  assert.equal(fake.log.entries.filter((e) => e.kind === 'injected' && e.action === 'cut_frame').length, 1);

  const session = await openSession(fake, 2, { salt: serverSalt(fake, 2) });
  let answered = false;
  session.invoke({ _: 'users.getUsers', id: [{ _: 'inputUserSelf' }] }).then(() => (answered = true), () => {});
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.equal(answered, false);
  const announced = session.transport.pending.readUInt32LE(0);
  assert.ok(announced > 16 * 1024 * 1024, `announced ${announced}`);
  // Nothing more is sent on that connection, not even the answer to a ping.
  let ponged = false;
  session.invoke({ _: 'mt_ping', pingId: Long.fromNumber(1) }).then(() => (ponged = true), () => {});
  await new Promise((resolve) => setTimeout(resolve, 200));
  assert.equal(ponged, false);
  session.close();
}));
