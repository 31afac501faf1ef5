// `notifications/cancelled` for a tools/call still running: the call stops at its next wait, sends
// Telegram nothing more (above all no read receipt), gives the service back at once, leaves no
// partial download behind, and is never answered.
import { afterEach, beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync } from 'node:fs';
import path from 'node:path';
import {
  RawServer, answerDueAt, logged, request, serverEnv, sleepUntil, startAccount,
} from './support.mjs';

const BASE = 1700000000;
const history = (ids) => ids.map((id) => ({ id, date: BASE + 60 * id, text: `message ${id}` }));

const ACCOUNT = {
  users: [{ id: 2000, access_hash: '8000', first_name: 'Bob' }],
  chats: [{ id: 300, title: 'Family', participants_count: 3 }],
  dialogs: [{ peer: 'chat:300' }, { peer: 'user:2000' }],
  messages: {
    // Private chats and basic groups share one sequence of message IDs.
    'chat:300': history([1, 2, 3, 4, 5]),
    'user:2000': [...history([11, 12, 13]), {
      id: 14, date: BASE + 60 * 14,
      media: { document: { id: '6000', access_hash: '61', mime_type: 'application/pdf', size: 1300000 } },
    }],
  },
};

// Longer than any test here runs: an answer held back this long never comes while it matters.
const HELD_BACK_MS = 60000;
// Long enough for a call to be answered while an answer held back this long is still to come,
// however busy the machine; short enough to wait for that answer.
const ANSWERED_MEANWHILE_MS = 10000;

describe('a cancelled tools/call', () => {
  let account;
  let fakeDc;
  let server;

  // A data center of its own for each test, so that no rule a test injected outlives it.
  beforeEach(async () => {
    account = await startAccount('ada', ACCOUNT);
    fakeDc = account.fakeDc;
  });

  afterEach(async () => {
    RawServer.killAll();
    await account?.cleanup();
  });

  const start = async () => {
    server = new RawServer(['--data-dir', account.dataDir, 'mcp'],
      { cwd: account.dir, env: serverEnv(account.dir) });
    await server.initialize();
  };

  const call = (id, name, args) => server.send(request(id, 'tools/call', { name, arguments: args }));
  const cancel = (id) => server.send({
    jsonrpc: '2.0', method: 'notifications/cancelled', params: { requestId: id, reason: 'timeout' },
  });

  // The answer with this id, once it is written.
  const answer = async (id) => {
    for (let count = 1; ; count += 1) {
      const found = (await server.waitForLines(count)).find((message) => message.id === id);
      if (found) return found;
    }
  };

  const receiptsFor = (chatId) => fakeDc.requests()
    .filter((entry) => entry.method === 'messages.readHistory' && entry.params.peer.chatId === chatId);

  it('sends no read receipt once cancelled, and the next call does not wait for it', async () => {
    await start();
    await fakeDc.command({
      inject: {
        method: 'messages.getHistory', match: { peer: { chatId: 300 } },
        delay_ms: ANSWERED_MEANWHILE_MS,
      },
    });
    call('read', 'telegram_read_chat', { chat: 'chat:300', count: 3 });
    const held = await logged(fakeDc, (entry) => entry.method === 'messages.getHistory');
    cancel('read');

    // The next call needs the service, which a call still running would hold until its receipt
    // had gone out: answered, it shows that no receipt went out.
    call('next', 'telegram_read_chat', { chat: 'user:2000', count: 1 });
    const next = await answer('next');
    assert.ok(Date.now() < answerDueAt(held), 'the next call was answered after the held answer');
    assert.equal(next.result.isError, false, JSON.stringify(next));
    assert.equal(next.result.structuredContent.read_through_message_id, 14);
    assert.deepEqual(receiptsFor(300), []);

    // The history answer held back arrives later, finds nobody waiting, and changes nothing. Once
    // it is due, the fake data center sends it ahead of its answers to anything sent later on the
    // same connection: the next call's answer comes after it.
    await sleepUntil(answerDueAt(held));
    call('again', 'telegram_status', {});
    assert.equal((await answer('again')).result.isError, false);
    assert.deepEqual(receiptsFor(300), []);

    server.endInput();
    assert.equal((await server.exit).code, 0);
    assert.deepEqual(server.lines.map((line) => JSON.parse(line).id), [0, 'next', 'again']);
  });

  it('removes the partial file of a download it stops', async () => {
    await start();
    await fakeDc.command({
      inject: { method: 'upload.getFile', match: { offset: 524288 }, delay_ms: HELD_BACK_MS },
    });
    const payload = JSON.stringify({ v: 1, chat: 'user:2000', message: 14, media: 6000 });
    call('download', 'telegram_download_media', {
      asset_id: `asset.${Buffer.from(payload).toString('base64url')}`,
    });
    await logged(fakeDc,
      (entry) => entry.method === 'upload.getFile' && entry.params.offset === 524288);
    const mediaDir = path.join(account.dataDir, 'media');
    assert.equal(readdirSync(mediaDir).filter((name) => name.endsWith('.part')).length, 1);
    cancel('download');

    // Answered only once the download has let go of the service, and with it of its file.
    call('status', 'telegram_status', {});
    assert.equal((await answer('status')).result.isError, false);
    assert.deepEqual(existsSync(mediaDir) ? readdirSync(mediaDir) : [], []);
    assert.deepEqual(server.lines.map((line) => JSON.parse(line).id), [0, 'status']);
  });
});
