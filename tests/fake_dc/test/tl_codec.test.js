// The request decoder against @mtcute/tl's writer: what the writer produces decodes and
// encodes back to the same bytes; malformed input is refused.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import Long from 'long';
import { TlDecodeError, decodeRequest, unwrapRequest } from '../lib/tl_decoder.js';
import { serializeObject } from '../lib/tl_encoder.js';
import { toJsonValue } from '../lib/json_log.js';
import { withLayer, write } from './client/mini_client.js';

const channel = { _: 'inputChannel', channelId: 4000, accessHash: Long.fromString('-9223372036854775808') };
const REQUESTS = [
  withLayer({ _: 'updates.getState' }),
  { _: 'invokeWithoutUpdates', query: { _: 'users.getUsers', id: [{ _: 'inputUserSelf' }, { _: 'inputUser', userId: 2 ** 40, accessHash: Long.fromString('9223372036854775807') }] } },
  { _: 'messages.getDialogs', excludePinned: true, folderId: 1, offsetDate: 1700000000, offsetId: 5, offsetPeer: { _: 'inputPeerChat', chatId: 300 }, limit: 100, hash: Long.ZERO },
  { _: 'messages.getHistory', peer: { _: 'inputPeerChannel', channelId: 4000, accessHash: Long.fromNumber(-5) }, offsetId: 10, offsetDate: 0, addOffset: -3, limit: 100, maxId: 0, minId: 0, hash: Long.ZERO },
  { _: 'messages.getPeerDialogs', peers: [{ _: 'inputDialogPeer', peer: { _: 'inputPeerSelf' } }] },
  { _: 'channels.readHistory', channel, maxId: 7 },
  { _: 'messages.getChats', id: [1, 2 ** 50] },
  { _: 'contacts.resolveUsername', username: 'ünïcode_name' },
  { _: 'upload.getFile', precise: false, cdnSupported: false, location: { _: 'inputDocumentFileLocation', id: Long.fromNumber(6000), accessHash: Long.ONE, fileReference: Buffer.alloc(300, 7), thumbSize: '' }, offset: 3 * 524288, limit: 524288 },
  { _: 'auth.exportLoginToken', apiId: 1, apiHash: 'a'.repeat(32), exceptIds: [] },
  { _: 'auth.importAuthorization', id: Long.fromNumber(-1), bytes: Buffer.from('abc') },
  withLayer({ _: 'help.getConfig' }),
];

test('requests written by @mtcute/tl decode and re-encode to the same bytes', () => {
  for (const request of REQUESTS) {
    const bytes = write(request);
    const decoded = decodeRequest(bytes);
    assert.equal(decoded._, request._);
    assert.ok(serializeObject(decoded).equals(bytes), request._);
  }
});

test('decoded values: flags, longs, int53, bytes and strings', () => {
  const dialogs = decodeRequest(write(REQUESTS[2]));
  assert.deepEqual(toJsonValue(dialogs), { _: 'messages.getDialogs', excludePinned: true, folderId: 1, offsetDate: 1700000000, offsetId: 5, offsetPeer: { _: 'inputPeerChat', chatId: 300 }, limit: 100, hash: '0' });
  const users = decodeRequest(write(REQUESTS[1]));
  assert.equal(users.query.id[1].userId, 2 ** 40);
  assert.equal(users.query.id[1].accessHash, 9223372036854775807n);
  assert.equal(decodeRequest(write(REQUESTS[5])).channel.accessHash, -9223372036854775808n);
  assert.equal(decodeRequest(write(REQUESTS[7])).username, 'ünïcode_name');
  assert.equal(decodeRequest(write(REQUESTS[8])).location.fileReference.length, 300);
  const withoutFolder = decodeRequest(write({ ...REQUESTS[2], excludePinned: false, folderId: undefined }));
  assert.equal(withoutFolder.excludePinned, false);
  assert.equal('folderId' in withoutFolder, false);
});

test('wrappers unwrap to the inner request', () => {
  const { request, wrappers } = unwrapRequest(decodeRequest(write(withLayer({ _: 'invokeWithoutUpdates', query: { _: 'updates.getState' } }))));
  assert.equal(request._, 'updates.getState');
  assert.deepEqual(wrappers.map((w) => w._), ['invokeWithLayer', 'initConnection', 'invokeWithoutUpdates']);
  assert.equal(wrappers[0].layer, 223);
});

test('malformed requests are refused', () => {
  const good = write(REQUESTS[3]);
  const wrongType = write({ ...REQUESTS[3], peer: { _: 'inputUserSelf' } });
  const cases = [
    ['truncated', good.subarray(0, good.length - 4)],
    ['trailing bytes', Buffer.concat([good, Buffer.alloc(4)])],
    ['unknown constructor', Buffer.from([1, 2, 3, 4])],
    ['wrong type in a boxed field', wrongType],
    ['a type where a request is expected', write({ _: 'invokeWithLayer', layer: 1, query: { _: 'inputPeerSelf' } })],
    ['huge vector length', Buffer.concat([write({ _: 'messages.getChats', id: [] }).subarray(0, 8), Buffer.from([255, 255, 255, 127])])],
  ];
  for (const [name, bytes] of cases) assert.throws(() => decodeRequest(bytes), TlDecodeError, name);
});

test('answers fill required fields the handler left out', () => {
  const bytes = serializeObject({ _: 'users.userFull', fullUser: { _: 'userFull', id: 5 } });
  assert.ok(bytes.length > 40);
  assert.throws(() => serializeObject({ _: 'updates.state', pts: 'x'.repeat(3), qts: 0, date: 0, seq: 0, unreadCount: {} }));
});
