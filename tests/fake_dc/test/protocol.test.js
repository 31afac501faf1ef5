// The MTProto side of the fake data center, driven by the independent mini client:
// transports, key exchange, encrypted sessions and their service messages.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { after, before, describe, test } from 'node:test';
import { gzipSync } from 'node:zlib';
import Long from 'long';
import { DH_PRIME } from '../lib/crypto.js';
import { schema } from '../lib/tl_schema.js';
import { ClientClock, ClientTransport, EncryptedSession, exchangeKey, plainCall, withLayer, write } from './client/mini_client.js';
import { dcInfo, openSession, rpcEntries, startFake } from './helpers.js';
import { within } from '../../support/test_budget.mjs';

describe('transport and key exchange', () => {
  let fake;
  before(async () => (fake = await startFake()));
  after(() => fake.stop());

  for (const framing of ['abridged', 'intermediate', 'padded']) {
    for (const obfuscated of [true, false]) {
      test(`getState over ${obfuscated ? 'obfuscated ' : ''}${framing}`, async () => {
        const session = await openSession(fake, 2, { framing, obfuscated });
        const { value } = await session.invoke(withLayer({ _: 'updates.getState' }));
        assert.deepEqual({ pts: value.pts, qts: value.qts, seq: value.seq, date: value.date }, { pts: 100, qts: 3, seq: 7, date: 1700000000 });
        session.close();
      });
    }
  }

  test('a new key from the exchange works but is not signed in', async () => {
    const port = dcInfo(fake, 4).port;
    const transport = await ClientTransport.connect(port, { framing: 'intermediate', obfuscated: true, dcId: 4 });
    const { authKey, salt, dhPrime, g } = await exchangeKey(transport, { dcId: 4, rsaPublicKey: fake.rsaKey.publicKey });
    assert.ok(dhPrime.equals(DH_PRIME));
    assert.equal(g, 3);
    const session = new EncryptedSession(transport, authKey, { salt });
    await assert.rejects(session.invoke(withLayer({ _: 'updates.getState' })), { code: 401, rpcMessage: 'AUTH_KEY_UNREGISTERED' });
    const pong = await session.invoke({ _: 'mt_ping', pingId: Long.fromNumber(77) });
    assert.equal(pong.value.pingId.toNumber(), 77);
    session.close();
    const steps = fake.log.entries.filter((e) => e.dc === 4 && e.kind === 'handshake').map((e) => e.method);
    assert.deepEqual(steps.slice(-3), ['req_pq_multi', 'req_DH_params', 'set_client_DH_params']);
  });

  test('two exchanges in parallel get different working keys', async () => {
    const port = dcInfo(fake, 1).port;
    const runs = await Promise.all([0, 1].map(async () => {
      const transport = await ClientTransport.connect(port, { dcId: 1 });
      const { authKey, salt } = await exchangeKey(transport, { dcId: 1, rsaPublicKey: fake.rsaKey.publicKey });
      const session = new EncryptedSession(transport, authKey, { salt });
      await session.invoke({ _: 'mt_ping', pingId: Long.ONE });
      session.close();
      return authKey.toString('hex');
    }));
    assert.notEqual(runs[0], runs[1]);
  });

  test('the exchange refuses inner data naming another DC', async () => {
    const transport = await ClientTransport.connect(dcInfo(fake, 1).port, { dcId: 1 });
    await assert.rejects(exchangeKey(transport, { dcId: 2, rsaPublicKey: fake.rsaKey.publicKey }), /transport error -404/);
    transport.close();
  });

  test('a bad RSA block ends that connection only', async () => {
    const transport = await ClientTransport.connect(dcInfo(fake, 1).port, { dcId: 1 });
    const clock = new ClientClock();
    const nonce = crypto.randomBytes(16);
    const resPq = await plainCall(transport, clock, { _: 'mt_req_pq_multi', nonce });
    const request = { _: 'mt_req_DH_params', nonce, serverNonce: resPq.serverNonce, p: Buffer.from([1]), q: Buffer.from([1]), publicKeyFingerprint: resPq.serverPublicKeyFingerprints[0], encryptedData: Buffer.alloc(256, 0xff) };
    await assert.rejects(plainCall(transport, clock, request), /transport error -404/);
    const session = await openSession(fake, 1);
    assert.equal((await session.invoke({ _: 'mt_ping', pingId: Long.ONE })).value._, 'mt_pong');
    session.close();
  });

  test('an unknown auth key gets transport error -404', async () => {
    const transport = await ClientTransport.connect(dcInfo(fake, 2).port, { dcId: 2 });
    const session = new EncryptedSession(transport, crypto.randomBytes(256));
    await assert.rejects(session.invoke({ _: 'mt_ping', pingId: Long.ONE }), /transport error -404/);
  });

  test('Telegram\'s DH prime is a safe prime with 3 as a generator of the big subgroup', () => {
    const p = BigInt('0x' + DH_PRIME.toString('hex'));
    assert.ok(crypto.checkPrimeSync(p) && crypto.checkPrimeSync((p - 1n) / 2n));
    assert.equal(p % 3n, 2n);
  });
});

describe('encrypted session', () => {
  let fake;
  before(async () => (fake = await startFake({ gzip_threshold: 200 })));
  after(() => fake.stop());

  test('a wrong salt is corrected with bad_server_salt and the request then answered', async () => {
    const session = await openSession(fake, 2, { salt: 12345n });
    await session.invoke(withLayer({ _: 'updates.getState' }));
    const kinds = session.received.map((m) => m.id);
    assert.ok(kinds.includes(0xedab447b), 'bad_server_salt received');
    const sessionLog = fake.log.entries.filter((e) => e.session_id === session.sessionId.toString());
    assert.deepEqual(sessionLog.map((e) => e.method), ['bad_server_salt', 'updates.getState']);
    session.close();
  });

  test('a new session is announced once, with the salt', async () => {
    const session = await openSession(fake, 2);
    await session.invoke({ _: 'updates.getState' });
    await session.invoke({ _: 'updates.getState' });
    assert.equal(session.received.filter((m) => m.id === 0x9ec20908).length, 1);
    session.close();
  });

  test('requests in one container are all answered, and answers come back in a container with an ack', async () => {
    const session = await openSession(fake, 2);
    await session.invoke({ _: 'mt_ping', pingId: Long.ONE });
    session.received.length = 0;
    const [state, users, pong] = await Promise.all(session.invokeMany([
      { _: 'updates.getState' },
      { _: 'users.getUsers', id: [{ _: 'inputUserSelf' }] },
      { _: 'mt_ping', pingId: Long.fromNumber(9) },
    ]));
    assert.equal(state.value._, 'updates.state');
    assert.equal(users.value[0].firstName, 'Ada');
    assert.equal(pong.value.pingId.toNumber(), 9);
    const inner = session.received.filter((m) => m.inContainer).map((m) => m.id);
    assert.ok(inner.includes(0x62d6b459), 'msgs_ack inside the container');
    assert.equal(inner.filter((id) => id === 0xf35c6d01).length, 2);
    session.close();
  });

  test('a large answer comes gzip-packed, a small one plain', async () => {
    const session = await openSession(fake, 2);
    const dialogs = await session.invoke({ _: 'messages.getDialogs', offsetDate: 0, offsetId: 0, offsetPeer: { _: 'inputPeerEmpty' }, limit: 100, hash: Long.ZERO });
    assert.equal(dialogs.gzipped, true);
    assert.equal(dialogs.value.dialogs.length, 4);
    const state = await session.invoke({ _: 'updates.getState' });
    assert.equal(state.gzipped, undefined);
    session.close();
  });

  test('a gzip-packed request is understood', async () => {
    const session = await openSession(fake, 2);
    const gz = gzipSync(write({ _: 'updates.getState' }));
    const header = Buffer.alloc(4);
    header.writeUInt32LE(0x3072cfa1);
    const length = gz.length <= 253 ? Buffer.from([gz.length]) : Buffer.from([254, gz.length & 255, gz.length >> 8, 0]);
    const pad = Buffer.alloc((4 - ((length.length + gz.length) % 4)) % 4);
    const [id] = session.sendBodies([Buffer.concat([header, length, gz, pad])]);
    const answer = await session.expect(id);
    assert.equal(answer.value._, 'updates.state');
    session.close();
  });

  test('msg_id far in the future and even seqno of a request get bad_msg_notification', async () => {
    const future = await openSession(fake, 2, { clockOffset: 120 });
    await assert.rejects(future.invoke({ _: 'updates.getState' }), { badMsgCode: 17 });
    future.close();
    const session = await openSession(fake, 2);
    await session.invoke({ _: 'updates.getState' });
    const [id] = session.sendBodies([write({ _: 'updates.getState' })], { seqNoOverride: 2 });
    await assert.rejects(session.expect(id), { badMsgCode: 35 });
    session.close();
  });

  test('a request sent again with its msg_id is answered again without running twice', async () => {
    const session = await openSession(fake, 2);
    await session.invoke({ _: 'updates.getState' });
    const first = await session.invoke({ _: 'messages.readHistory', peer: { _: 'inputPeerChat', chatId: 300 }, maxId: 10 });
    const [msgId] = [...session.sentBodies.keys()].slice(-1);
    const original = session.sentBodies.get(msgId);
    session.sendBodies([original.body], { resend: original });
    const again = await session.expect(msgId);
    assert.equal(again.value.pts, first.value.pts);
    assert.equal(rpcEntries(fake, 'messages.readHistory').filter((e) => e.msg_id === msgId.toString()).length, 1);
    session.close();
  });

  test('ping_delay_disconnect closes the connection when no ping follows', async () => {
    const session = await openSession(fake, 2);
    await session.invoke({ _: 'mt_ping_delay_disconnect', pingId: Long.ONE, disconnectDelay: 1 });
    await within(new Promise((resolve) => session.transport.socket.once('close', resolve)), 'the connection to close');
  });

  test('updates pushed by the server reach live sessions', async () => {
    const session = await openSession(fake, 2);
    await session.invoke({ _: 'updates.getState' });
    fake.dc(2).pushUpdates({ _: 'updateShort', update: { _: 'updateLoginToken' }, date: 0 });
    assert.equal((await session.nextUpdate())._, 'updateShort');
    const pushed = session.received.find((m) => m.id === schema().entry('updateShort').id);
    assert.equal(pushed.seqNo % 2, 1);
    session.close();
  });

  test('updates are pushed only to sessions that called the API', async () => {
    // A session with nothing but service messages, as a client leaves behind when it starts
    // a new session after a clock correction, is no subscriber.
    const session = await openSession(fake, 2);
    await session.invoke({ _: 'mt_ping', pingId: Long.fromNumber(3) });
    const push = () => fake.dc(2).pushUpdates({ _: 'updateShort', update: { _: 'updateLoginToken' }, date: 0 });
    push();
    assert.equal(await session.nextUpdate(500), null, 'an update reached a session that never called the API');
    await session.invoke({ _: 'updates.getState' });
    push();
    assert.equal((await session.nextUpdate())._, 'updateShort');
    session.close();
  });

  test('the request log holds the decoded request with its wrappers', async () => {
    const session = await openSession(fake, 2);
    await session.invoke(withLayer({ _: 'messages.getHistory', peer: { _: 'inputPeerUser', userId: 2000, accessHash: Long.fromNumber(8002) }, offsetId: 0, offsetDate: 0, addOffset: 0, limit: 100, maxId: 0, minId: 0, hash: Long.ZERO }, { deviceModel: 'vintorak CLI / MCP', appVersion: '0.1.0' }));
    const entry = rpcEntries(fake, 'messages.getHistory').at(-1);
    assert.deepEqual(entry.params.peer, { _: 'inputPeerUser', userId: 2000, accessHash: '8002' });
    assert.equal(entry.params.limit, 100);
    assert.deepEqual(entry.wrappers.map((w) => w._), ['invokeWithLayer', 'initConnection']);
    assert.equal(entry.wrappers[1].deviceModel, 'vintorak CLI / MCP');
    assert.equal(entry.wrappers[1].appVersion, '0.1.0');
    session.close();
  });
});
