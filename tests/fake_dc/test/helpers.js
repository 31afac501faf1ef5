// Shared set-up of the self-tests: a fake data center on loopback with the fixture
// account (optionally changed), and mini-client sessions on its keys.
import { readFileSync } from 'node:fs';
import { FakeDc } from '../lib/fake_dc.js';
import { ClientTransport, EncryptedSession } from './client/mini_client.js';

export function fixtureAccount(changes = {}) {
  const account = JSON.parse(readFileSync(new URL('./fixtures/account.json', import.meta.url), 'utf8'));
  return { ...account, ...changes };
}

export async function startFake(changes = {}, options = {}) {
  return new FakeDc({ account: fixtureAccount(changes), quiet: true, ...options }).start();
}

export function dcInfo(fake, id) {
  return fake.readyInfo().dcs.find((d) => d.id === id);
}

// A session on the DC's permanent key. The first message carries salt 0, as a client
// that has no stored salt would send it.
export async function openSession(fake, dcId, { framing = 'intermediate', obfuscated = true, ...sessionOptions } = {}) {
  const info = dcInfo(fake, dcId);
  const transport = await ClientTransport.connect(info.port, { framing, obfuscated, dcId });
  return new EncryptedSession(transport, Buffer.from(info.auth_key, 'hex'), sessionOptions);
}

export const rpcEntries = (fake, method) => fake.log.entries.filter((e) => e.kind === 'rpc' && (!method || e.method === method));

export const inputPeerEmpty = { _: 'inputPeerEmpty' };

export const peerKeyOf = (p) => (p._ === 'peerUser' ? `user:${p.userId}` : p._ === 'peerChat' ? `chat:${p.chatId}` : `channel:${p.channelId}`);

// The input peer of a Peer, with the access hash its answer's records carry.
export function inputPeerFor(peer, answer) {
  if (peer._ === 'peerChat') return { _: 'inputPeerChat', chatId: peer.chatId };
  if (peer._ === 'peerUser') return { _: 'inputPeerUser', userId: peer.userId, accessHash: answer.users.find((u) => u.id === peer.userId).accessHash };
  return { _: 'inputPeerChannel', channelId: peer.channelId, accessHash: answer.chats.find((c) => c.id === peer.channelId).accessHash };
}

// Runs `body(call, fake, session)` against a fake with the fixture account (changed by
// `changes`) and a session on its home DC; `call` answers a request's value.
export async function withSession(changes, body) {
  const fake = await startFake(changes);
  const session = await openSession(fake, 2);
  try {
    await body(async (request) => (await session.invoke(request)).value, fake, session);
  } finally {
    session.close();
    await fake.stop();
  }
}

// The current server salt of a DC's permanent key, for sessions that must not spend a
// message on the salt correction.
export function serverSalt(fake, dcId) {
  const dc = fake.dc(dcId);
  return [...dc.authKeys.values()].find((r) => r.key === dc.permanentKey).salt;
}
