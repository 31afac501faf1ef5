// What `vintorak mcp` holds on to whatever its peer does: a line longer than the limit is answered
// and dropped as it arrives, a peer that stops reading its answers stops the work whose answers
// would pile up, and a number past any range still leaves its request an answer with its id.
import { after, afterEach, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import {
  RawServer, assertToolError, request, serverEnv, startAccount, until,
} from './support.mjs';
import { within } from '../support/test_budget.mjs';

const MIB = 1 << 20;
const LINE_LIMIT = MIB;

// The most memory the process has held so far, in bytes.
const peakMemory = (server) => {
  const status = readFileSync(`/proc/${server.child.pid}/status`, 'utf8');
  return Number(/^VmHWM:\s+(\d+) kB$/m.exec(status)[1]) * 1024;
};

// Writes `text` to the server's input, waiting whenever the pipe is full, as a host does.
const write = (server, text) => within(new Promise((resolve) => {
  if (server.child.stdin.write(text)) resolve();
  else server.child.stdin.once('drain', resolve);
}), 'the server to take in more of its input');

// A chat whose read answers are about 20 MB each: 100 messages of 100 KB, written twice in the
// answer (its structured content and its text).
const LONG_TEXT = 'x'.repeat(100000);
const ACCOUNT = {
  users: [{ id: 2000, access_hash: '8000', first_name: 'Bob' }],
  dialogs: [{ peer: 'user:2000' }],
  messages: {
    'user:2000': Array.from({ length: 100 }, (_, i) => ({
      id: i + 1, date: 1700000000 + 60 * i, text: LONG_TEXT,
    })),
  },
};

// The memory the process holds now, in bytes.
const residentMemory = (server) => {
  const status = readFileSync(`/proc/${server.child.pid}/status`, 'utf8');
  return Number(/^VmRSS:\s+(\d+) kB$/m.exec(status)[1]) * 1024;
};

describe('the bounds of vintorak mcp', () => {
  let account;

  before(async () => {
    account = await startAccount('ada', ACCOUNT);
  });

  afterEach(() => RawServer.killAll());

  after(async () => {
    await account?.cleanup();
  });

  const start = () => new RawServer(['--data-dir', account.dataDir, 'mcp'],
    { cwd: account.dir, env: serverEnv(account.dir) });

  it('answers a line over the limit without keeping it, and goes on with the next', async () => {
    const server = start();
    await server.initialize();
    // A ping padded to exactly the limit is still read.
    const head = '{"jsonrpc":"2.0","id":1,"method":"ping","params":{"pad":"';
    const tail = '"}}';
    server.send(head + 'p'.repeat(LINE_LIMIT - head.length - tail.length) + tail);
    // 256 MiB in one line: its id comes first, and is lost with the rest.
    await write(server, '{"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":'
      + '"telegram_status","arguments":{"x":"');
    const piece = 'x'.repeat(MIB);
    for (let i = 0; i < 256; i++) await write(server, piece);
    await write(server, '"}}}\n');
    server.send(request(3, 'ping'));

    const answers = (await server.waitForLines(4)).slice(1);
    assert.deepEqual(answers, [
      { id: 1, jsonrpc: '2.0', result: {} },
      {
        error: {
          code: -32600,
          message: 'Invalid Request: the message is longer than the limit of 1048576 bytes (1 MiB)',
        },
        jsonrpc: '2.0',
      },
      { id: 3, jsonrpc: '2.0', result: {} },
    ]);
    const peak = peakMemory(server);
    assert.ok(peak < 64 * MIB, `the process held ${peak} bytes`);
    server.endInput();
    assert.equal((await server.exit).code, 0);
  });

  it('answers a number past any range with the request\'s id, as one past its field\'s', async () => {
    const server = start();
    await server.initialize();
    const cases = [
      ['9'.repeat(20), 'invalid type: floating point `100000000000000000000.0`, expected usize'],
      ['9'.repeat(400), 'invalid type: floating point `inf`, expected usize'],
      ['1e400', 'invalid type: floating point `inf`, expected usize'],
      ['-1e400', 'invalid type: floating point `-inf`, expected usize'],
    ];
    // Written by hand: JavaScript cannot hold these numbers to write them.
    cases.forEach(([count], index) => server.send(`{"jsonrpc":"2.0","id":${index + 1},`
      + `"method":"tools/call","params":{"name":"telegram_read_chat",`
      + `"arguments":{"chat":"user:2000","count":${count}}}}`));
    server.send('{"jsonrpc":"2.0","id":"ping","method":"ping","params":{"_meta":{"x":1e400}}}');
    // Calls run on tasks of their own: their answers come in any order.
    const answers = new Map((await server.waitForLines(2 + cases.length)).slice(1)
      .map((answer) => [answer.id, answer]));
    cases.forEach(([count, message], index) => {
      assertToolError(answers.get(index + 1).result, 'invalid_arguments', message, count);
    });
    assert.deepEqual(answers.get('ping'), { id: 'ping', jsonrpc: '2.0', result: {} });
    server.endInput();
    assert.equal((await server.exit).code, 0);
  });

  it('holds back reads while their answers are not read, and answers all in order later', async () => {
    const receipts = () => account.fakeDc.requests()
      .filter((entry) => entry.method === 'messages.readHistory').length;
    const before = receipts();
    const server = start();
    await server.initialize();
    server.child.stdout.pause();
    const reads = [1, 2, 3, 4, 5, 6];
    for (const id of reads) {
      server.send(request(id, 'tools/call', {
        name: 'telegram_read_chat', arguments: { chat: 'user:2000', count: 100 },
      }));
    }

    // The first answer is being written and blocks; two more wait behind it, the second of
    // them past the 32 MiB bound. From then on no read starts: none sends its receipt.
    await until(() => receipts() - before >= 3, () => `${receipts() - before} receipts`);
    // Long enough for a read that was not held back to have sent its receipt.
    await new Promise((resolve) => setTimeout(resolve, 1500));
    assert.equal(receipts() - before, 3);
    const held = residentMemory(server);
    assert.ok(held < 200 * MIB, `the process holds ${held} bytes`);

    server.child.stdout.resume();
    await server.waitForLineCount(1 + reads.length);
    const answers = server.lines.slice(1).map((line) => JSON.parse(line));
    assert.deepEqual(answers.map((answer) => answer.id), reads);
    for (const answer of answers) {
      assert.equal(answer.result.structuredContent.read_through_message_id, 100);
    }
    assert.equal(receipts() - before, reads.length);
    server.endInput();
    assert.equal((await server.exit).code, 0);
  });
});
