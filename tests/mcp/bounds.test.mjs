// What `vintorak mcp` holds on to whatever its peer does: a line longer than the limit is answered
// and dropped as it arrives.
import { after, afterEach, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import {
  RawServer, request, serverEnv, startAccount,
} from './support.mjs';

const MIB = 1 << 20;
const LINE_LIMIT = MIB;

// The most memory the process has held so far, in bytes.
const peakMemory = (server) => {
  const status = readFileSync(`/proc/${server.child.pid}/status`, 'utf8');
  return Number(/^VmHWM:\s+(\d+) kB$/m.exec(status)[1]) * 1024;
};

// Writes `text` to the server's input, waiting whenever the pipe is full, as a host does.
const write = (server, text) => new Promise((resolve) => {
  if (server.child.stdin.write(text)) resolve();
  else server.child.stdin.once('drain', resolve);
});

describe('the bounds of vintorak mcp', () => {
  let account;

  before(async () => {
    account = await startAccount('ada');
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
});
