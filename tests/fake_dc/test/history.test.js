// Histories as Telegram pages them (offset_id or offset_date, add_offset, limit, then
// max_id and min_id), the kinds of messages they hold, messages arriving between two
// calls, and read receipts moving the dialog's state.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import Long from 'long';
import { runCommand } from '../lib/commands.js';
import { History } from '../lib/history.js';
import { openSession, rpcEntries, startFake, withSession } from './helpers.js';

const bob = { _: 'inputPeerUser', userId: 2000, accessHash: Long.fromNumber(8002) };
const makers = { _: 'inputPeerChannel', channelId: 4001, accessHash: Long.fromNumber(9005) };
const getHistory = (peer, extra) => ({ _: 'messages.getHistory', peer, offsetId: 0, offsetDate: 0, addOffset: 0, limit: 100, maxId: 0, minId: 0, hash: Long.ZERO, ...extra });
const peerDialog = (call, peer) => call({ _: 'messages.getPeerDialogs', peers: [{ _: 'inputDialogPeer', peer }] }).then((a) => a.dialogs[0]);

test('a page is the window from the offset, moved by add_offset, then filtered by max_id and min_id', () => {
  // IDs 10 to 1 dated 100 × ID, and a placeholder with ID 0 kept between 6 and 5.
  const messages = Array.from({ length: 10 }, (_, i) => ({ id: i + 1, date: 100 * (i + 1) }));
  const history = new History([...messages, { id: 0, empty: true, sort_id: 5.5 }]);
  const cases = [
    [{}, [10, 9, 8, 7, 6, 0, 5, 4, 3, 2, 1], true],
    [{ limit: 3 }, [10, 9, 8], false],
    [{ offsetId: 8, limit: 3 }, [7, 6, 0], false],
    [{ offsetId: 8, addOffset: -2, limit: 4 }, [9, 8, 7, 6], false],
    [{ offsetId: 10, addOffset: -5, limit: 5 }, [10], false],
    [{ offsetId: 3, addOffset: 1, limit: 5 }, [1], false],
    [{ offsetId: 100 }, [10, 9, 8, 7, 6, 0, 5, 4, 3, 2, 1], true],
    [{ offsetDate: 650, limit: 3 }, [6, 0, 5], false],
    [{ offsetDate: 650, offsetId: 3, limit: 3 }, [2, 1], false],
    [{ maxId: 9, minId: 4 }, [8, 7, 6, 5], false],
    [{ offsetId: 1 }, [], false],
  ];
  for (const [params, ids, whole] of cases) {
    const slice = history.slice(params);
    assert.deepEqual(slice.page.map((m) => m.id), ids, JSON.stringify(params));
    assert.deepEqual([slice.count, slice.whole], [11, whole], JSON.stringify(params));
  }
});

test('service messages, placeholders, replies, edits and albums as Telegram sends them', () => withSession({
  messages: {
    'chat:300': [
      { id: 30, date: 1700000000, action: { _: 'messageActionChatCreate', title: 'Family', users: [1000, 2000] }, out: true },
      { id: 31, date: 1700000010, from: 'user:2000', text: 'photo one', grouped_id: '-42', media: { photo: { id: '1', sizes: [{ type: 'y', size: 100 }] } } },
      { id: 32, date: 1700000010, from: 'user:2000', text: 'photo two', grouped_id: '-42', media: { photo: { id: '2', sizes: [{ type: 'y', size: 100 }] } } },
      { id: 33, empty: true },
      { id: 0, empty: true, peer: false, sort_id: 33.5 },
      { id: 34, date: 1700000020, text: 'fixed', reply_to: 31, edit_date: 1700000030, out: true },
      { id: 35, date: 1700000040, action: 'messageActionPinMessage', reply_to: 34, from: 'user:2000' },
      { _: 'message', id: 36, date: 1700000050, peerId: { _: 'peerChat', chatId: 300 }, message: 'story reply', replyTo: { _: 'messageReplyStoryHeader', peer: { _: 'peerUser', userId: 2000 }, storyId: 7 } },
    ],
  },
}, async (call) => {
  const page = await call(getHistory({ _: 'inputPeerChat', chatId: 300 }));
  assert.equal(page._, 'messages.messages');
  const byId = new Map(page.messages.map((m) => [m.id, m]));
  assert.deepEqual(page.messages.map((m) => m.id), [36, 35, 34, 0, 33, 32, 31, 30]);
  assert.deepEqual([byId.get(30)._, byId.get(30).action._, byId.get(30).action.title, byId.get(30).fromId.userId], ['messageService', 'messageActionChatCreate', 'Family', 1000]);
  assert.deepEqual([byId.get(35).action._, byId.get(35).replyTo.replyToMsgId], ['messageActionPinMessage', 34]);
  assert.deepEqual([byId.get(34).replyTo.replyToMsgId, byId.get(34).editDate, byId.get(34).out], [31, 1700000030, true]);
  assert.deepEqual([31, 32].map((id) => byId.get(id).groupedId.toString()), ['-42', '-42']);
  assert.deepEqual([byId.get(33)._, byId.get(33).peerId.chatId], ['messageEmpty', 300]);
  assert.deepEqual([byId.get(0)._, byId.get(0).peerId], ['messageEmpty', undefined]);
  assert.equal(byId.get(36).replyTo._, 'messageReplyStoryHeader');
  // The placeholder is no dialog's top message.
  const dialog = await peerDialog(call, { _: 'inputPeerChat', chatId: 300 });
  assert.equal(dialog.topMessage, 36);
  const lookup = await call({ _: 'messages.getMessages', id: [31, 33, 99].map((id) => ({ _: 'inputMessageID', id })) });
  assert.deepEqual(lookup.messages.map((m) => m._), ['message', 'messageEmpty', 'messageEmpty']);
}));

test('a long history comes in slices with its count, gzip-packed when large; a channel\'s with its pts', async () => {
  const long = Array.from({ length: 250 }, (_, i) => ({ id: i + 1, date: 1700000000 + i, text: `message number ${i + 1}`, out: i % 2 === 0 }));
  const fake = await startFake({ messages: { 'user:2000': long, 'channel:4001': long.slice(0, 3) }, channels: [{ id: 4000, access_hash: '9004', title: 'News', broadcast: true }, { id: 4001, access_hash: '9005', title: 'Makers', megagroup: true, pts: 41 }] });
  const session = await openSession(fake, 2);
  try {
    const page = await session.invoke(getHistory(bob, { offsetId: 201 }));
    assert.equal(page.gzipped, true);
    assert.deepEqual([page.value._, page.value.count, page.value.messages.length, page.value.messages[0].id], ['messages.messagesSlice', 250, 100, 200]);
    const small = await session.invoke(getHistory(bob, { limit: 1 }));
    assert.equal(small.gzipped, undefined);
    const channel = (await session.invoke(getHistory(makers, { limit: 2 }))).value;
    assert.deepEqual([channel._, channel.pts, channel.count, channel.messages.length], ['messages.channelMessages', 41, 3, 2]);
  } finally {
    session.close();
    await fake.stop();
  }
});

const carol = { id: 2005, access_hash: '8009', first_name: 'Carol' };

test('messages added between two calls move the top message, the unread count and the channel pts', () => withSession({
  users: [{ id: 2000, access_hash: '8002', first_name: 'Bob' }, { id: 2001, access_hash: '8003', first_name: 'Helper', bot: true }, carol],
}, async (call, fake) => {
  const before = await peerDialog(call, bob);
  assert.deepEqual([before.topMessage, before.unreadCount], [4, 2]);
  const { ids } = runCommand(fake, { add_messages: { peer: 'user:2000', messages: [{ text: 'new one' }, { text: 'mine', out: true }, { text: 'another' }] } });
  assert.deepEqual(ids, [21, 22, 23]);
  const after = await peerDialog(call, bob);
  assert.deepEqual([after.topMessage, after.unreadCount, after.readInboxMaxId], [23, 4, 2]);
  const page = await call(getHistory(bob, { limit: 3 }));
  assert.deepEqual(page.messages.map((m) => [m.id, m.message, m.out]), [[23, 'another', false], [22, 'mine', true], [21, 'new one', false]]);
  assert.ok(page.messages[0].date >= Math.floor(Date.now() / 1000) - 5);

  runCommand(fake, { add_messages: { peer: 'user:2000', messages: [{ id: 21, date: 1, text: 'edited', edit_date: 2 }] } });
  const edited = await call({ _: 'messages.getMessages', id: [{ _: 'inputMessageID', id: 21 }] });
  assert.deepEqual([edited.messages[0].message, edited.messages[0].editDate], ['edited', 2]);
  // The history served the message before; it serves the edit now.
  const again = await call(getHistory(bob, { offsetId: 22, limit: 1 }));
  assert.deepEqual(again.messages.map((m) => [m.id, m.message, m.editDate]), [[21, 'edited', 2]]);
  assert.equal((await peerDialog(call, bob)).unreadCount, 4);

  runCommand(fake, { add_messages: { peer: 'channel:4001', messages: [{ text: 'hello makers', from: 'user:2000' }] } });
  const channel = await call(getHistory(makers, { limit: 1 }));
  assert.deepEqual([channel.messages[0].id, channel.pts], [6, 2]);
  runCommand(fake, { add_messages: { peer: 'user:2005', messages: [{ text: 'hi, it is Carol' }] } });
  const list = await call({ _: 'messages.getDialogs', excludePinned: true, offsetDate: 0, offsetId: 0, offsetPeer: { _: 'inputPeerEmpty' }, limit: 1, hash: Long.ZERO });
  assert.deepEqual([list.dialogs[0].peer.userId, list.dialogs[0].topMessage, list.dialogs[0].unreadCount, list.count], [2005, 24, 1, 4]);
  assert.throws(() => runCommand(fake, { add_messages: { peer: 'user:9', messages: [] } }), /unknown peer user:9/);
}));

test('read receipts advance the dialog, never past its top nor back, and are logged', () => withSession({}, async (call, fake) => {
  const cases = [
    [{ maxId: 3 }, [3, 1]],
    [{ maxId: 2 }, [3, 1]],
    [{ maxId: 99 }, [4, 0]],
  ];
  let pts = 100;
  for (const [params, state] of cases) {
    const affected = await call({ _: 'messages.readHistory', peer: bob, ...params });
    assert.deepEqual([affected._, affected.pts], ['messages.affectedMessages', ++pts]);
    const dialog = await peerDialog(call, bob);
    assert.deepEqual([dialog.readInboxMaxId, dialog.unreadCount], state, JSON.stringify(params));
  }
  runCommand(fake, { add_messages: { peer: 'chat:300', messages: [{ text: 'one', from: 'user:2000' }, { text: 'two', from: 'user:2000' }] } });
  await call({ _: 'messages.readHistory', peer: { _: 'inputPeerChat', chatId: 300 }, maxId: 0 });
  assert.equal((await peerDialog(call, { _: 'inputPeerChat', chatId: 300 })).unreadCount, 0);
  await assert.rejects(call({ _: 'messages.readHistory', peer: makers, maxId: 1 }), { rpcMessage: 'PEER_ID_INVALID' });
  assert.deepEqual(rpcEntries(fake, 'messages.readHistory').map((e) => e.params.maxId), [3, 2, 99, 0, 1]);
}));

test('a refused channel receipt changes nothing; one applied whose answer is lost does', () => withSession({
  dialogs: [{ peer: 'channel:4001', read_inbox_max_id: 0 }],
  messages: { 'channel:4001': [{ id: 5, date: 1700000020, from: 'user:2000', text: 'welcome' }, { id: 6, date: 1700000030, from: 'user:2000', text: 'rules' }] },
  inject: [
    { method: 'channels.readHistory', result: false },
    { method: 'channels.readHistory', apply: true, drop: true },
  ],
}, async (call, fake, session) => {
  const input = { _: 'inputChannel', channelId: 4001, accessHash: Long.fromNumber(9005) };
  assert.equal(await call({ _: 'channels.readHistory', channel: input, maxId: 5 }), false);
  assert.deepEqual(fake.account.dialogs.find('channel:4001').readInboxMaxId, 0);
  await assert.rejects(session.invoke({ _: 'channels.readHistory', channel: input, maxId: 5 }), /connection closed/);
  const again = await openSession(fake, 2);
  try {
    const dialog = (await again.invoke({ _: 'messages.getPeerDialogs', peers: [{ _: 'inputDialogPeer', peer: makers }] })).value.dialogs[0];
    assert.deepEqual([dialog.readInboxMaxId, dialog.unreadCount], [5, 1]);
  } finally {
    again.close();
  }
}));
