// Media as Telegram describes and serves it: photo sizes of every kind, documents of
// every kind with their attributes, content generated from the file's location (its
// SHA-256 in the ready JSON), on the DC that keeps it, and the chunk faults a rule asks for.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { test } from 'node:test';
import Long from 'long';
import { openSession, startFake, withSession } from './helpers.js';

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');
const getHistory = (peer) => ({ _: 'messages.getHistory', peer, offsetId: 0, offsetDate: 0, addOffset: 0, limit: 100, maxId: 0, minId: 0, hash: Long.ZERO });
const family = { _: 'inputPeerChat', chatId: 300 };
const threeDcs = [{ id: 1 }, { id: 2 }, { id: 4, authorized: true }];

const photoLocation = (id, thumbSize) => ({ _: 'inputPhotoFileLocation', id: Long.fromString(id), accessHash: Long.fromNumber(5), fileReference: Buffer.from('aa', 'hex'), thumbSize });
const documentLocation = (id) => ({ _: 'inputDocumentFileLocation', id: Long.fromString(id), accessHash: Long.ZERO, fileReference: Buffer.alloc(0), thumbSize: '' });

async function download(session, location, limit = 524288) {
  const parts = [];
  for (let offset = 0; ; offset += limit) {
    const part = (await session.invoke({ _: 'upload.getFile', location, offset, limit })).value;
    parts.push(Buffer.from(part.bytes));
    if (part.bytes.length < limit) return Buffer.concat(parts);
  }
}

const photoAccount = {
  dcs: threeDcs,
  messages: {
    'chat:300': [{
      id: 40,
      date: 1700000000,
      media: {
        photo: {
          id: '7100', access_hash: '5', file_reference: { hex: 'aa' }, dc: 4, sizes: [
            { type: 's', kind: 'stripped' },
            { type: 'm', w: 320, h: 240, size: 5000 },
            { type: 'i', kind: 'cached', w: 90, h: 60, size: 700 },
            { type: 'y', kind: 'progressive', w: 1280, h: 960, size: 40000 },
            { type: 'j', kind: 'path' },
            { type: 'e', kind: 'empty' },
          ],
        },
      },
    }],
  },
};

test('a photo with every kind of size; the downloadable ones on their DC with generated content', async () => {
  const fake = await startFake(photoAccount);
  const dc2 = await openSession(fake, 2);
  const dc4 = await openSession(fake, 4);
  try {
    const photo = (await dc2.invoke(getHistory(family))).value.messages[0].media.photo;
    assert.deepEqual(photo.sizes.map((s) => s._), ['photoStrippedSize', 'photoSize', 'photoCachedSize', 'photoSizeProgressive', 'photoPathSize', 'photoSizeEmpty']);
    const [stripped, , cached, progressive, path] = photo.sizes;
    assert.ok(stripped.bytes.length >= 3 && stripped.bytes[0] === 1);
    assert.ok(path.bytes.length > 0);
    assert.deepEqual(progressive.sizes, [10000, 20000, 40000]);
    assert.equal(photo.dcId, 4);

    const files = fake.readyInfo().files.filter((f) => f.location.startsWith('photo:7100:'));
    assert.deepEqual(files.map((f) => [f.location, f.size, f.dc]).sort(), [['photo:7100:i', 700, 4], ['photo:7100:m', 5000, 4], ['photo:7100:y', 40000, 4]]);
    await assert.rejects(dc2.invoke({ _: 'upload.getFile', location: photoLocation('7100', 'y'), offset: 0, limit: 65536 }), { code: 303, rpcMessage: 'FILE_MIGRATE_4' });
    for (const file of files) {
      const bytes = await download(dc4, photoLocation('7100', file.location.split(':')[2]), 65536);
      assert.equal(sha256(bytes), file.sha256, file.location);
    }
    assert.deepEqual(Buffer.from(cached.bytes), await download(dc4, photoLocation('7100', 'i'), 4096));
    await assert.rejects(dc4.invoke({ _: 'upload.getFile', location: photoLocation('7100', 's'), offset: 0, limit: 4096 }), { rpcMessage: 'FILE_ID_INVALID' });
  } finally {
    dc2.close();
    dc4.close();
    await fake.stop();
  }
});

test('documents of every kind carry their MIME type, flags and attributes', () => {
  const kinds = [
    ['file', { mime_type: 'application/pdf', file_name: 'report.pdf' }, 'application/pdf', [], ['documentAttributeFilename']],
    ['video', { duration: 12.5, w: 1920, h: 1080 }, 'video/mp4', ['video'], ['documentAttributeVideo']],
    ['video_note', {}, 'video/mp4', ['round'], ['documentAttributeVideo']],
    ['voice', { duration: 3 }, 'audio/ogg', ['voice'], ['documentAttributeAudio']],
    ['audio', { file_name: 'song.mp3', title: 'Song' }, 'audio/mpeg', [], ['documentAttributeAudio', 'documentAttributeFilename']],
    ['animation', {}, 'video/mp4', [], ['documentAttributeVideo', 'documentAttributeAnimated']],
    ['sticker', { alt: '🙂' }, 'image/webp', [], ['documentAttributeImageSize', 'documentAttributeSticker']],
    ['animated_sticker', {}, 'application/x-tgsticker', [], ['documentAttributeImageSize', 'documentAttributeSticker']],
  ];
  const messages = kinds.map(([kind, extra], i) => ({ id: 50 + i, date: 1700000000 + i, media: { document: { id: String(8000 + i), kind, size: 1000 + i, ...extra } } }));
  messages[0].media.document.thumbs = [{ type: 'm', w: 90, h: 120, size: 3000 }];
  return withSession({ messages: { 'chat:300': messages } }, async (call, fake) => {
    const page = await call(getHistory(family));
    for (const [i, [kind, extra, mime, flags, attributes]] of kinds.entries()) {
      const media = page.messages.find((m) => m.id === 50 + i).media;
      assert.equal(media.document.mimeType, mime, kind);
      assert.deepEqual(['video', 'round', 'voice'].filter((f) => media[f]), flags, kind);
      assert.deepEqual(media.document.attributes.map((a) => a._), attributes, kind);
      assert.equal(media.document.size, 1000 + i, kind);
      if (extra.duration) assert.equal(media.document.attributes[0].duration, kind === 'voice' ? 3 : 12.5);
    }
    const [video] = page.messages.find((m) => m.id === 51).media.document.attributes;
    assert.deepEqual([video.w, video.h, video.roundMessage], [1920, 1080, false]);
    assert.equal(page.messages.find((m) => m.id === 52).media.document.attributes[0].roundMessage, true);
    assert.equal(page.messages.find((m) => m.id === 56).media.document.attributes[1].alt, '🙂');
    assert.deepEqual(page.messages.find((m) => m.id === 50).media.document.thumbs.map((t) => [t._, t.size]), [['photoSize', 3000]]);
    assert.deepEqual(fake.readyInfo().files.filter((f) => f.location.startsWith('document:8000')).map((f) => [f.location, f.size]), [['document:8000', 1000], ['document:8000:m', 3000]]);
  });
});

test('generated content depends on the file\'s location only', async () => {
  const account = (id) => ({ messages: { 'chat:300': [{ id: 60, date: 1, media: { document: { id, size: 70000 } } }] } });
  const hashes = [];
  for (const id of ['9000', '9000', '9001']) {
    const fake = await startFake(account(id));
    const session = await openSession(fake, 2);
    try {
      const file = fake.readyInfo().files.find((f) => f.location === `document:${id}`);
      assert.equal(sha256(await download(session, documentLocation(id), 65536)), file.sha256);
      hashes.push(file.sha256);
    } finally {
      session.close();
      await fake.stop();
    }
  }
  assert.equal(hashes[0], hashes[1]);
  assert.notEqual(hashes[0], hashes[2]);
});

test('chunk faults: cut short, longer than asked, a dropped connection mid-file, a CDN redirect', async () => {
  const size = 1048576 + 1000;
  const chunk = (offset) => ({ _: 'upload.getFile', location: documentLocation('9100'), offset, limit: 524288 });
  const cases = [
    ['cut short', { cut_chunk: 1000, match: { offset: 524288 } }, 524288, (a) => assert.equal(a.value.bytes.length, 1000)],
    ['longer', { extend_chunk: 16, match: { offset: 524288 } }, 524288, (a, file) => assert.deepEqual(Buffer.from(a.value.bytes), file.subarray(524288, 524288 + 524288 + 16))],
    ['longer past the end', { extend_chunk: 8, match: { offset: 1048576 } }, 1048576, (a, file) => {
      assert.equal(a.value.bytes.length, 524288 + 8);
      assert.deepEqual(Buffer.from(a.value.bytes.subarray(0, 1000)), file.subarray(1048576));
      assert.ok(Buffer.from(a.value.bytes.subarray(1000)).every((b) => b === 0xee));
    }],
    ['CDN redirect', { result: { _: 'upload.fileCdnRedirect', dc_id: 203, file_token: { hex: '0102' } } }, 0, (a) => assert.deepEqual([a.value._, a.value.dcId], ['upload.fileCdnRedirect', 203])],
  ];
  for (const [name, rule, offset, check] of cases) {
    const fake = await startFake({ messages: { 'chat:300': [{ id: 60, date: 1, media: { document: { id: '9100', size } } }] }, inject: [{ method: 'upload.getFile', times: null, ...rule }] });
    const session = await openSession(fake, 2);
    try {
      const file = await download(session, documentLocation('9100')).catch(() => null);
      const whole = fake.account.fileContent('document:9100').bytes;
      if (file) assert.equal(file.length === size && sha256(file) === sha256(whole), false, `${name}: the fault did not show`);
      check(await session.invoke(chunk(offset)).catch((e) => ({ error: e })), whole);
    } finally {
      session.close();
      await fake.stop();
    }
  }

  const fake = await startFake({ messages: { 'chat:300': [{ id: 60, date: 1, media: { document: { id: '9100', size } } }] }, inject: [{ method: 'upload.getFile', match: { offset: 524288 }, drop: true }] });
  const session = await openSession(fake, 2);
  try {
    assert.equal((await session.invoke(chunk(0))).value.bytes.length, 524288);
    await assert.rejects(session.invoke(chunk(524288)), /connection closed/);
  } finally {
    session.close();
    await fake.stop();
  }
});
