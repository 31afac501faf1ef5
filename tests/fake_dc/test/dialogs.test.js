// The dialog list as a client walks it: pinned dialogs per folder, then the main list
// page by page from the last dialog's top message, over a generated account whose
// top messages tie in date (and for channels in ID too); and the records of every kind
// of peer that dialog answers carry.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import Long from 'long';
import { Account } from '../lib/account.js';
import { inputPeerEmpty, inputPeerFor, peerKeyOf, withSession } from './helpers.js';

const getDialogs = (extra) => ({ _: 'messages.getDialogs', offsetDate: 0, offsetId: 0, offsetPeer: inputPeerEmpty, limit: 100, hash: Long.ZERO, ...extra });

const generatedAccount = {
  users: [],
  chats: [],
  channels: [{ id: 4000, access_hash: '9004', title: 'Pinned archive', broadcast: true }],
  dialogs: [{ peer: 'channel:4000', folder_id: 1, pinned: true }],
  messages: { 'channel:4000': [{ id: 1, date: 1600000000, text: 'old' }] },
  generate: { dialogs: 230, pinned: 3, archive_every: 25 },
};

// What a client sees walking the list: pinned dialogs of folders 0 and 1, then the
// main list without pinned ones, each page continuing from the last dialog's top message.
async function walk(call, limit) {
  const seen = [];
  const dates = [];
  for (const folderId of [0, 1]) {
    const pinned = await call({ _: 'messages.getPinnedDialogs', folderId });
    seen.push(...pinned.dialogs.filter((d) => d._ === 'dialog').map((d) => peerKeyOf(d.peer)));
  }
  let offset = {};
  for (let requests = 0; requests < 1000; requests++) {
    const page = await call(getDialogs({ excludePinned: true, limit, ...offset }));
    assert.ok(page.dialogs.every((d) => d._ === 'dialog' && !d.pinned));
    for (const d of page.dialogs) {
      seen.push(peerKeyOf(d.peer));
      dates.push(page.messages.find((m) => m.id === d.topMessage && peerKeyOf(m.peerId) === peerKeyOf(d.peer)).date);
    }
    if (page._ === 'messages.dialogs' || page.dialogs.length < limit) return { seen, dates, last: page };
    const last = page.dialogs.at(-1);
    const top = page.messages.find((m) => m.id === last.topMessage && peerKeyOf(m.peerId) === peerKeyOf(last.peer));
    offset = { offsetDate: top.date, offsetId: top.id, offsetPeer: inputPeerFor(last.peer, page) };
  }
  throw new Error('the walk did not end');
}

test('a walk by offsets visits every dialog exactly once, pinned ones first', () => withSession(generatedAccount, async (call) => {
  const account = new Account({ ...generatedAccount, self: { id: 1000 } });
  const mainList = account.dialogs.entries.filter((d) => d.key !== null && d.folderId === 0).map((d) => d.key);
  const pinnedMain = ['user:100000', 'chat:100001', 'channel:100002'];
  for (const limit of [1, 7, 100]) {
    const { seen, dates, last } = await walk(call, limit);
    assert.deepEqual(seen.slice(0, 4), [...pinnedMain, 'channel:4000'], `limit ${limit}`);
    assert.equal(new Set(seen).size, seen.length, `limit ${limit}: a dialog came twice`);
    assert.deepEqual([...seen].sort(), [...mainList, 'channel:4000'].sort(), `limit ${limit}`);
    assert.ok(dates.every((date, i) => i === 0 || date <= dates[i - 1]), `limit ${limit}: not newest first`);
    assert.equal(last._, 'messages.dialogsSlice');
    assert.equal(last.count, mainList.length - pinnedMain.length);
  }
}));

test('the archive\'s row and a short list', () => withSession(generatedAccount, async (call) => {
  const first = await call(getDialogs({ limit: 5 }));
  assert.deepEqual(first.dialogs.map((d) => d._), ['dialogFolder', 'dialog', 'dialog', 'dialog', 'dialog']);
  assert.deepEqual(first.dialogs.slice(0, 4).map((d) => d.pinned), [true, true, true, true]);
  const archive = await call(getDialogs({ folderId: 1 }));
  assert.equal(archive._, 'messages.dialogs');
  assert.equal(archive.dialogs.length, 10);
  assert.ok(archive.dialogs.every((d) => d.folderId === 1));
  assert.equal(peerKeyOf(first.dialogs[0].peer), peerKeyOf(archive.dialogs.find((d) => !d.pinned).peer));
}));

test('an unpinned archive row takes one of limit\'s places, or comes on top of them', async () => {
  const account = {
    users: [2001, 2002, 2003].map((id) => ({ id, access_hash: String(id * 3), first_name: `U${id}` })),
    channels: [{ id: 4000, access_hash: '9004', title: 'Archived', broadcast: true }],
    dialogs: [{ folder_entry: 1 }, { peer: 'channel:4000', folder_id: 1 }, { peer: 'user:2001' }, { peer: 'user:2002' }, { peer: 'user:2003' }],
    messages: {
      'channel:4000': [{ id: 1, date: 1700000900, text: 'newest, in the archive' }],
      'user:2001': [{ id: 1, date: 1700000300, text: 'a' }],
      'user:2002': [{ id: 2, date: 1700000200, text: 'b' }],
      'user:2003': [{ id: 3, date: 1700000100, text: 'c' }],
    },
  };
  // By the account's folder_rows_in_limit (in limit by default): the rows of a first page by limit.
  const cases = [
    [undefined, { 1: ['dialogFolder'], 2: ['dialogFolder', 'user:2001'] }],
    [false, { 1: ['dialogFolder', 'user:2001'], 2: ['dialogFolder', 'user:2001', 'user:2002'] }],
  ];
  for (const [inLimit, pages] of cases) {
    await withSession({ ...account, folder_rows_in_limit: inLimit }, async (call) => {
      for (const [limit, rows] of Object.entries(pages)) {
        const page = await call(getDialogs({ excludePinned: true, limit: Number(limit) }));
        assert.deepEqual(page.dialogs.map((d) => (d._ === 'dialog' ? peerKeyOf(d.peer) : d._)), rows, `in limit ${inLimit}, limit ${limit}`);
        assert.equal(page._, 'messages.dialogsSlice');
      }
    });
  }
});

test('an offset date alone continues below that date; an offset ID alone sets no date bound', () => withSession({}, async (call) => {
  const below = await call(getDialogs({ excludePinned: true, offsetDate: 1700000050 }));
  assert.deepEqual(below.dialogs.map((d) => peerKeyOf(d.peer)), ['channel:4001']);
  const byId = await call(getDialogs({ excludePinned: true, offsetId: 1 }));
  assert.equal(byId.dialogs.length, 3);
}));

test('answers carry each peer as Telegram records it: forbidden, empty, min, forums and topic bots', () => withSession({
  users: [
    { id: 2000, access_hash: '8002', first_name: 'Bob' },
    { id: 2001, access_hash: '8003', first_name: 'Topics', bot: true, bot_forum_view: true },
    { id: 2002, access_hash: '8004', first_name: 'Seen', min: true, min_access_hash: '77' },
    { id: 2003, access_hash: '8005', first_name: 'Stranger', min: 'in_messages' },
    { id: 2004, empty: true },
  ],
  chats: [{ id: 300, title: 'Family' }, { id: 301, title: 'Left', forbidden: true }, { id: 302, empty: true }],
  channels: [
    { id: 4000, access_hash: '9004', title: 'Forum', megagroup: true, forum: true },
    { id: 4001, access_hash: '9005', title: 'Direct', monoforum: true },
    { id: 4002, access_hash: '9006', title: 'Banned', broadcast: true, forbidden: true },
  ],
  dialogs: ['user:2000', 'user:2001', 'user:2002', 'user:2003', 'chat:300', 'chat:301', 'channel:4000', 'channel:4001', 'channel:4002'].map((peer) => ({ peer })),
  messages: {
    'chat:300': [{ id: 10, date: 1700000000, from: 'user:2003', text: 'hi' }],
    'user:2003': [{ id: 11, date: 1700000001, text: 'me again' }],
  },
}, async (call) => {
  const all = await call(getDialogs());
  const user = (id) => all.users.find((u) => u.id === id);
  const chat = (id) => all.chats.find((c) => c.id === id);
  const cases = [
    [user(2001), 'user', { bot: true, botForumView: true }],
    [user(2002), 'user', { min: true }],
    [user(2003), 'user', { min: false }],
    [chat(301), 'chatForbidden', { title: 'Left' }],
    [chat(4000), 'channel', { forum: true, megagroup: true }],
    [chat(4001), 'channel', { monoforum: true }],
    [chat(4002), 'channelForbidden', { broadcast: true }],
  ];
  for (const [record, kind, fields] of cases) {
    assert.equal(record._, kind);
    for (const [field, value] of Object.entries(fields)) assert.equal(record[field], value, `${kind} ${record.id}.${field}`);
  }
  assert.equal(user(2002).accessHash.toString(), '77');

  const senderOnly = await call({ _: 'messages.getPeerDialogs', peers: [{ _: 'inputDialogPeer', peer: { _: 'inputPeerChat', chatId: 300 } }] });
  const stranger = senderOnly.users.find((u) => u.id === 2003);
  assert.deepEqual([stranger.min, stranger.accessHash], [true, undefined]);

  const chats = await call({ _: 'messages.getChats', id: [300, 301, 302] });
  assert.deepEqual(chats.chats.map((c) => c._), ['chat', 'chatForbidden', 'chatEmpty']);
  const banned = { _: 'inputPeerChannel', channelId: 4002, accessHash: Long.fromNumber(9006) };
  const channels = await call({ _: 'channels.getChannels', id: [{ _: 'inputChannel', channelId: 4002, accessHash: Long.fromNumber(9006) }] });
  assert.equal(channels.chats[0]._, 'channelForbidden');
  await assert.rejects(call({ _: 'messages.getHistory', peer: banned, offsetId: 0, offsetDate: 0, addOffset: 0, limit: 10, maxId: 0, minId: 0, hash: Long.ZERO }), { rpcMessage: 'CHANNEL_PRIVATE' });
}));

test('getPeerDialogs answers the dialogs it has and the records of every peer asked for', () => withSession({
  channels: [{ id: 4000, access_hash: '9004', title: 'News', broadcast: true }, { id: 4005, access_hash: '9', title: 'Not joined', broadcast: true }],
  dialogs: [{ folder_entry: 1 }, { peer: 'channel:4000', folder_id: 1, unread_count: 3 }],
  messages: { 'channel:4000': [{ id: 1, date: 1700000000, text: 'post' }] },
}, async (call) => {
  const answer = await call({
    _: 'messages.getPeerDialogs',
    peers: [
      { _: 'inputDialogPeer', peer: { _: 'inputPeerChannel', channelId: 4005, accessHash: Long.fromNumber(9) } },
      { _: 'inputDialogPeerFolder', folderId: 1 },
    ],
  });
  assert.deepEqual(answer.dialogs.map((d) => d._), ['dialogFolder']);
  assert.equal(answer.dialogs[0].unreadUnmutedMessagesCount, 3);
  assert.ok(answer.chats.some((c) => c.id === 4005));
  assert.equal(answer.state.unreadCount, 3);
}));

test('the generated account is the same every time and keeps message IDs apart', () => {
  const make = () => new Account({ self: { id: 1 }, messages: {}, generate: { dialogs: 40, archive_every: 0 } });
  const [a, b] = [make(), make()];
  assert.deepEqual(a.raw, b.raw);
  assert.deepEqual(a.dialogs.entries.map((d) => [d.key, d.topMessage, d.unreadCount]), b.dialogs.entries.map((d) => [d.key, d.topMessage, d.unreadCount]));
  const kinds = a.dialogs.entries.map((d) => a.peers.entry(d.key).entry.broadcast ? 'channel' : d.key.split(':')[0]);
  assert.deepEqual(kinds.slice(0, 4), ['user', 'chat', 'channel', 'channel']);
  const privateIds = [...a.histories].filter(([key]) => !key.startsWith('channel')).flatMap(([, h]) => h.messages.map((m) => m.id));
  assert.equal(new Set(privateIds).size, privateIds.length);
  assert.ok(a.dialogs.entries.some((d) => d.unreadCount > 0));
  const withOwn = new Account({ self: { id: 1 }, users: [{ id: 5, access_hash: '1' }], messages: { 'user:5': [{ id: 900, date: 1 }] }, generate: { dialogs: 4 } });
  assert.ok([...withOwn.histories].filter(([key]) => key !== 'user:5' && !key.startsWith('channel')).every(([, h]) => h.messages.every((m) => m.id > 900)));
  assert.throws(() => new Account({ generate: { dialogs: 4, colour: 'red' } }), /unknown generate option colour/);
});
