// The scripted account as the program sees it through the handlers: profile, dialogs
// with paging, history with offsets, read receipts, lookups and file downloads.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { after, before, describe, test } from 'node:test';
import Long from 'long';
import { fixtureAccount, inputPeerEmpty, openSession, startFake } from './helpers.js';

const bob = { _: 'inputPeerUser', userId: 2000, accessHash: Long.fromNumber(8002) };
const news = { _: 'inputPeerChannel', channelId: 4000, accessHash: Long.fromNumber(9004) };
const getDialogs = (extra) => ({ _: 'messages.getDialogs', offsetDate: 0, offsetId: 0, offsetPeer: inputPeerEmpty, limit: 100, hash: Long.ZERO, ...extra });
const getHistory = (peer, extra) => ({ _: 'messages.getHistory', peer, offsetId: 0, offsetDate: 0, addOffset: 0, limit: 100, maxId: 0, minId: 0, hash: Long.ZERO, ...extra });
const peerKey = (p) => (p._ === 'peerUser' ? `user:${p.userId}` : p._ === 'peerChat' ? `chat:${p.chatId}` : `channel:${p.channelId}`);

describe('scripted account', () => {
  let fake;
  let session;
  const call = async (request) => (await session.invoke(request)).value;
  before(async () => {
    fake = await startFake();
    session = await openSession(fake, 2);
  });
  after(async () => {
    session.close();
    await fake.stop();
  });

  test('the signed-in user through inputUserSelf and getFullUser', async () => {
    const [self] = await call({ _: 'users.getUsers', id: [{ _: 'inputUserSelf' }] });
    assert.deepEqual([self.self, self.id, self.firstName, self.lastName, self.username], [true, 1000, 'Ada', 'Lovelace', 'ada']);
    const full = await call({ _: 'users.getFullUser', id: { _: 'inputUserSelf' } });
    assert.equal(full.fullUser.id, 1000);
    assert.equal(full.users[0].username, 'ada');
  });

  test('users.getUsers leaves out users with a wrong access hash', async () => {
    const users = await call({ _: 'users.getUsers', id: [{ _: 'inputUser', userId: 2000, accessHash: Long.fromNumber(8002) }, { _: 'inputUser', userId: 2001, accessHash: Long.fromNumber(1) }] });
    assert.deepEqual(users.map((u) => u.id), [2000]);
  });

  test('dialogs page by offset in date order, pinned ones first unless excluded', async () => {
    const all = await call(getDialogs());
    assert.equal(all._, 'messages.dialogs');
    assert.deepEqual(all.dialogs.map((d) => peerKey(d.peer)), ['user:2000', 'channel:4000', 'chat:300', 'channel:4001']);
    const seen = [];
    let offset = {};
    for (let i = 0; i < 5; i++) {
      const page = await call(getDialogs({ excludePinned: true, limit: 2, ...offset }));
      seen.push(...page.dialogs.map((d) => peerKey(d.peer)));
      if (page.dialogs.length < 2) break;
      const last = page.dialogs.at(-1);
      const top = page.messages.find((m) => m.id === last.topMessage && peerKey(m.peerId) === peerKey(last.peer));
      offset = { offsetDate: top.date, offsetId: top.id, offsetPeer: last.peer._ === 'peerChannel' ? { _: 'inputPeerChannel', channelId: last.peer.channelId, accessHash: Long.fromNumber(9004) } : { _: 'inputPeerChat', chatId: last.peer.chatId } };
      assert.equal(page._, 'messages.dialogsSlice');
      assert.equal(page.count, 3);
    }
    assert.deepEqual(seen, ['channel:4000', 'chat:300', 'channel:4001']);
    const archive = await call(getDialogs({ folderId: 1 }));
    assert.deepEqual(archive.dialogs.map((d) => peerKey(d.peer)), ['user:2001']);
    assert.equal(archive.users.find((u) => u.id === 2001).bot, true);
  });

  test('pinned dialogs per folder', async () => {
    const main = await call({ _: 'messages.getPinnedDialogs', folderId: 0 });
    assert.deepEqual(main.dialogs.map((d) => [peerKey(d.peer), d.pinned]), [['user:2000', true]]);
    assert.equal(main.messages[0].id, 4);
    const archive = await call({ _: 'messages.getPinnedDialogs', folderId: 1 });
    assert.equal(archive.dialogs.length, 0);
  });

  test('history pages newest first and continues from offset_id', async () => {
    const first = await call(getHistory(bob, { limit: 2 }));
    assert.equal(first._, 'messages.messagesSlice');
    assert.equal(first.count, 4);
    assert.deepEqual(first.messages.map((m) => m.id), [4, 3]);
    assert.equal(first.messages[1].media.document.mimeType, 'application/pdf');
    assert.deepEqual([first.messages[0].media.photo.sizes[0].type, first.messages[0].media.photo.sizes[0].size], ['y', 17]);
    assert.equal(first.messages[1].media.document.size, 1300000);
    const next = await call(getHistory(bob, { limit: 2, offsetId: 3, offsetDate: first.messages[1].date }));
    assert.deepEqual(next.messages.map((m) => [m.id, m.out]), [[2, true], [1, false]]);
    const byDate = await call(getHistory(bob, { offsetDate: 1700000300 }));
    assert.deepEqual(byDate.messages.map((m) => m.id), [2, 1]);
    const whole = await call(getHistory({ _: 'inputPeerChat', chatId: 300 }));
    assert.equal(whole._, 'messages.messages');
    assert.equal(whole.messages[0].fromId.userId, 2000);
    assert.ok(whole.users.some((u) => u.id === 2000));
  });

  test('channel history answers channelMessages; a wrong access hash CHANNEL_INVALID', async () => {
    const posts = await call(getHistory(news));
    assert.equal(posts._, 'messages.channelMessages');
    assert.deepEqual(posts.messages.map((m) => [m.id, m.post]), [[2, true], [1, true]]);
    assert.equal(posts.chats[0].broadcast, true);
    await assert.rejects(session.invoke(getHistory({ ...news, accessHash: Long.fromNumber(1) })), { code: 400, rpcMessage: 'CHANNEL_INVALID' });
  });

  test('read receipts change the dialog that getPeerDialogs reports', async () => {
    const peerDialogs = () => call({ _: 'messages.getPeerDialogs', peers: [{ _: 'inputDialogPeer', peer: bob }, { _: 'inputDialogPeer', peer: news }] });
    const before = await peerDialogs();
    assert.deepEqual(before.dialogs.map((d) => [d.readInboxMaxId, d.unreadCount, d.topMessage]), [[2, 2, 4], [0, 2, 2]]);
    assert.equal(before.state._, 'updates.state');
    const affected = await call({ _: 'messages.readHistory', peer: bob, maxId: 3 });
    assert.equal(affected._, 'messages.affectedMessages');
    assert.equal(await call({ _: 'channels.readHistory', channel: { _: 'inputChannel', channelId: 4000, accessHash: Long.fromNumber(9004) }, maxId: 2 }), true);
    const later = await peerDialogs();
    assert.deepEqual(later.dialogs.map((d) => [d.readInboxMaxId, d.unreadCount]), [[3, 1], [2, 0]]);
  });

  test('usernames resolve to their peer with the peer objects', async () => {
    const resolved = await call({ _: 'contacts.resolveUsername', username: 'news' });
    assert.deepEqual(resolved.peer, { _: 'peerChannel', channelId: 4000 });
    assert.equal(resolved.chats[0].accessHash.toString(), '9004');
    await assert.rejects(session.invoke({ _: 'contacts.resolveUsername', username: 'nobody_here' }), { rpcMessage: 'USERNAME_NOT_OCCUPIED' });
  });

  test('chat and channel lookups', async () => {
    const chats = await call({ _: 'messages.getChats', id: [300] });
    assert.equal(chats.chats[0].title, 'Family');
    const channels = await call({ _: 'channels.getChannels', id: [{ _: 'inputChannel', channelId: 4001, accessHash: Long.fromNumber(9005) }] });
    assert.equal(channels.chats[0].megagroup, true);
    const messages = await call({ _: 'channels.getMessages', channel: { _: 'inputChannel', channelId: 4001, accessHash: Long.fromNumber(9005) }, id: [{ _: 'inputMessageID', id: 5 }] });
    assert.equal(messages.messages[0].message, 'welcome');
    const privateMessages = await call({ _: 'messages.getMessages', id: [{ _: 'inputMessageID', id: 3 }, { _: 'inputMessageID', id: 99 }] });
    assert.deepEqual(privateMessages.messages.map((m) => m._), ['message', 'messageEmpty']);
  });

  test('a file on another DC: FILE_MIGRATE, then export and import of the authorization, then chunks', async () => {
    const location = { _: 'inputDocumentFileLocation', id: Long.fromNumber(6000), accessHash: Long.fromNumber(61), fileReference: Buffer.from([1, 2]), thumbSize: '' };
    const chunk = (offset) => ({ _: 'upload.getFile', location, offset, limit: 524288 });
    await assert.rejects(session.invoke(chunk(0)), { code: 303, rpcMessage: 'FILE_MIGRATE_4' });
    const exported = await call({ _: 'auth.exportAuthorization', dcId: 4 });
    const dc4 = await openSession(fake, 4);
    await assert.rejects(dc4.invoke(chunk(0)), { code: 401, rpcMessage: 'AUTH_KEY_UNREGISTERED' });
    const imported = (await dc4.invoke({ _: 'auth.importAuthorization', id: exported.id, bytes: exported.bytes })).value;
    assert.equal(imported.user.id, 1000);
    const parts = [];
    for (let offset = 0; ; offset += 524288) {
      const part = (await dc4.invoke(chunk(offset))).value;
      parts.push(Buffer.from(part.bytes));
      if (part.bytes.length < 524288) break;
    }
    const file = fake.readyInfo().files.find((f) => f.location === 'document:6000');
    assert.deepEqual([file.size, file.dc], [1300000, 4]);
    assert.equal(createHash('sha256').update(Buffer.concat(parts)).digest('hex'), file.sha256);
    await assert.rejects(dc4.invoke({ ...chunk(1000), limit: 4096 }), { rpcMessage: 'OFFSET_INVALID' });
    await assert.rejects(dc4.invoke({ ...chunk(0), limit: 1000 }), { rpcMessage: 'LIMIT_INVALID' });
    await assert.rejects(dc4.invoke({ ...chunk(0), location: { ...location, fileReference: Buffer.from([9]) } }), { rpcMessage: 'FILE_REFERENCE_EXPIRED' });
    await assert.rejects(dc4.invoke({ _: 'auth.importAuthorization', id: exported.id, bytes: exported.bytes }), { rpcMessage: 'AUTH_BYTES_INVALID' });
    dc4.close();
  });

  test('a photo downloads from its size location on the home DC', async () => {
    const photo = await call({ _: 'upload.getFile', location: { _: 'inputPhotoFileLocation', id: Long.fromNumber(7000), accessHash: Long.fromNumber(71), fileReference: Buffer.alloc(0), thumbSize: 'y' }, offset: 0, limit: 1048576 });
    assert.equal(photo.type._, 'storage.fileJpeg');
    assert.equal(Buffer.from(photo.bytes).toString(), 'not really a jpeg');
  });

  test('differences are empty, at the account\'s state', async () => {
    const difference = await call({ _: 'updates.getDifference', pts: 100, date: 1700000000, qts: 3 });
    assert.deepEqual([difference._, difference.seq], ['updates.differenceEmpty', 7]);
    const channel = await call({ _: 'updates.getChannelDifference', channel: { _: 'inputChannel', channelId: 4001, accessHash: Long.fromNumber(9005) }, filter: { _: 'channelMessagesFilterEmpty' }, pts: 5, limit: 100 });
    assert.deepEqual([channel._, channel.final, channel.pts], ['updates.channelDifferenceEmpty', true, 5]);
  });

  test('help.getConfig lists the loopback data centers', async () => {
    const config = await call({ _: 'help.getConfig' });
    assert.deepEqual(config.dcOptions.map((o) => [o.id, o.ipAddress]), [[1, '127.0.0.1'], [2, '127.0.0.1'], [4, '127.0.0.1']]);
    assert.equal(config.thisDc, 2);
  });
});

test('the archive\'s row in the main list shows its newest dialog', async () => {
  const base = fixtureAccount();
  const fake = await startFake({ dialogs: [{ folder_entry: 1, pinned: true }, ...base.dialogs] });
  const session = await openSession(fake, 2);
  try {
    const pinned = (await session.invoke({ _: 'messages.getPinnedDialogs', folderId: 0 })).value;
    assert.deepEqual(pinned.dialogs.map((d) => d._), ['dialogFolder', 'dialog']);
    const folder = pinned.dialogs[0];
    assert.deepEqual([folder.folder.id, peerKey(folder.peer), folder.topMessage, folder.unreadUnmutedPeersCount], [1, 'user:2001', 20, 0]);
    assert.ok(pinned.messages.some((m) => m.id === 20) && pinned.users.some((u) => u.id === 2001));
    const main = (await session.invoke(getDialogs({ excludePinned: true }))).value;
    assert.ok(main.dialogs.every((d) => d._ === 'dialog'));
    assert.equal((await session.invoke({ _: 'updates.getState' })).value.unreadCount, 4);
  } finally {
    session.close();
    await fake.stop();
  }
});

test('extra fields, raw TL media and listed files reach the answers', async () => {
  const base = fixtureAccount();
  const fake = await startFake({
    channels: [...base.channels, { id: 4002, access_hash: '1', title: 'Forum', megagroup: true, extra: { forum: true } }],
    dialogs: [...base.dialogs, { peer: 'channel:4002' }],
    messages: { ...base.messages, 'channel:4002': [{ id: 1, date: 1700000600, from: 'user:2000', text: 'geo', media: { _: 'messageMediaGeo', geo: { _: 'geoPoint', long: 1.5, lat: 2.5, accessHash: '3' } }, extra: { pinned: true } }] },
    files: [{ location: 'document:9', text: 'tiny file' }],
  });
  const session = await openSession(fake, 2);
  try {
    const forum = { _: 'inputPeerChannel', channelId: 4002, accessHash: Long.ONE };
    const history = (await session.invoke(getHistory(forum))).value;
    assert.equal(history.chats.find((c) => c.id === 4002).forum, true);
    assert.deepEqual([history.messages[0].media.geo.lat, history.messages[0].pinned], [2.5, true]);
    const file = (await session.invoke({ _: 'upload.getFile', location: { _: 'inputDocumentFileLocation', id: Long.fromNumber(9), accessHash: Long.ZERO, fileReference: Buffer.alloc(0), thumbSize: '' }, offset: 0, limit: 4096 })).value;
    assert.equal(Buffer.from(file.bytes).toString(), 'tiny file');
  } finally {
    session.close();
    await fake.stop();
  }
});
