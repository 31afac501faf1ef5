// `vintorak mcp` as a process: how it starts, ends and keeps stdout for the protocol, driven
// line by line without a client library.
import { after, afterEach, before, beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
  RawServer, answerDueAt, logged, request, serverEnv, sleepUntil, startAccount,
} from './support.mjs';

const STATUS_CALL = { name: 'telegram_status', arguments: {} };

// How long the fake data center holds back an answer that the test then freezes in place: the
// time the test has to see the request logged and freeze the data center before the answer goes.
const HOLD_MS = 3000;

// `vintorak mcp` with `options` on the account's data directory, with `env` added.
const launch = (account, options = [], env = {}) => new RawServer(
  [...options, '--data-dir', account.dataDir, 'mcp'],
  { cwd: account.dir, env: serverEnv(account.dir, env) },
);

describe('vintorak mcp as a process', () => {
  let account;

  before(async () => {
    account = await startAccount('ada');
  });

  afterEach(() => RawServer.killAll());

  after(async () => {
    await account?.cleanup();
  });

  const start = (...options) => launch(account, options);
  const startLogging = (...options) => launch(account, options, { SPDLOG_LEVEL: 'trace' });

  it('ends with server_error on stderr and an empty stdout when input ends first', async () => {
    const server = start();
    server.endInput();
    const { code } = await server.exit;
    assert.equal(code, 1);
    assert.equal(server.stdout, '');
    const report = JSON.parse(server.stderr);
    assert.equal(report.error.code, 'server_error');
    assert.equal(server.stderr.split('\n').length, 2);
  });

  it('ends with status 0 after the handshake, having written only its answer', async () => {
    const server = start();
    await server.initialize();
    server.endInput();
    const { code } = await server.exit;
    assert.equal(code, 0);
    assert.equal(server.stdout.split('\n').length, 2);
    assert.equal(JSON.parse(server.stdout).id, 0);
    assert.equal(server.stderr, '');
  });

  it('counts the first successful stateless request as the handshake', async () => {
    const declaring = (version) => ({ _meta: { 'io.modelcontextprotocol/protocolVersion': version } });
    for (const [version, status] of [['1999-01-01', 1], ['2026-07-28', 0]]) {
      const server = start();
      server.send(request(1, 'tools/list', declaring(version)));
      await server.waitForLines(1);
      server.endInput();
      assert.equal((await server.exit).code, status, version);
    }
  });

  it('Ctrl-C after the handshake ends it with status 0 though stdin stays open', async () => {
    const server = start();
    await server.initialize();
    const sent = Date.now();
    server.child.kill('SIGINT');
    const { code, signal, at } = await server.exit;
    assert.deepEqual({ code, signal }, { code: 0, signal: null });
    assert.ok(at - sent < 2000, `took ${at - sent} ms`);
  });

  it('Ctrl-C before the handshake keeps its default action', async () => {
    const server = start();
    // A ping is answered before any handshake: the process is up and reading.
    server.send(request(1, 'ping'));
    await server.waitForLines(1);
    server.child.kill('SIGINT');
    const { code, signal } = await server.exit;
    assert.deepEqual({ code, signal }, { code: null, signal: 'SIGINT' });
  });

  it('writes compact one-line messages whatever --pretty and the log level say', async () => {
    const server = startLogging('--pretty');
    await server.initialize();
    server.send(request(1, 'tools/list'));
    server.send(request(2, 'tools/call', STATUS_CALL));
    await server.waitForLines(3);
    server.endInput();
    assert.equal((await server.exit).code, 0);
    assert.equal(server.stdout, server.lines.map((line) => `${line}\n`).join(''));
    for (const line of server.lines) assert.equal(line, JSON.stringify(JSON.parse(line)));
    assert.notEqual(server.stderr, '', 'the trace log goes to stderr');
  });

  it('answers malformed lines and bad arguments and goes on', async () => {
    const server = start();
    await server.initialize();
    server.send('{"jsonrpc":"2.0","id":1,"method":"tools/call"');
    server.send(request(2, 'tools/call', { name: 'telegram_status', arguments: [1] }));
    server.send(request(3, 'tools/call', { name: 'telegram_status', arguments: 'x' }));
    server.send(request(4, 'tools/call', STATUS_CALL));
    const messages = await server.waitForLines(5);
    server.endInput();
    assert.equal((await server.exit).code, 0);
    assert.deepEqual(messages[1], { error: { code: -32700, message: 'Parse error' }, jsonrpc: '2.0' });
    assert.equal(messages[2].error.code, -32602);
    assert.equal(messages[3].error.code, -32602);
    assert.equal(messages[4].id, 4);
    assert.equal(messages[4].result.isError, false);
  });

  it('refuses tools/list with a cursor, whatever its value', async () => {
    const server = start();
    await server.initialize();
    const cursors = [null, '', 'next'];
    cursors.forEach((cursor, index) => server.send(request(index + 1, 'tools/list', { cursor })));
    const answers = (await server.waitForLines(1 + cursors.length)).slice(1);
    server.endInput();
    assert.equal((await server.exit).code, 0);
    const refusal = {
      code: -32602, message: 'The complete tool catalog fits in one response; omit cursor',
    };
    // Each runs on a task of its own: the answers come in any order.
    assert.deepEqual(answers.map((answer) => [answer.id, answer.error]).sort(),
      cursors.map((_, index) => [index + 1, refusal]));
  });
});

describe('vintorak mcp with a call held in flight', () => {
  let account;
  let fakeDc;

  // A data center of its own for each test: a rule a test injects and its call never meets (the
  // call was cancelled, or its server ended, before the request) would hold back another test's.
  beforeEach(async () => {
    account = await startAccount('ada');
    fakeDc = account.fakeDc;
  });

  afterEach(async () => {
    RawServer.killAll();
    await account?.cleanup();
  });

  const start = () => launch(account);

  // Holds back the answer of the next profile request, so a telegram_status call stays in flight.
  const delayNextStatus = (delayMs) => fakeDc.command({
    inject: { method: 'users.getUsers', delay_ms: delayMs, times: 1 },
  });

  // The profile request of a call, once the fake data center has it.
  const profileRequest = () => logged(fakeDc, (entry) => entry.method === 'users.getUsers');

  // Freezes the fake data center while the answer to `held` (a request logged with a delay) has
  // not gone yet; the returned function lets it go.
  const freezeBeforeAnswer = async (held) => {
    const release = await account.freeze();
    assert.ok(Date.now() < answerDueAt(held), 'the held answer went before the freeze');
    return release;
  };

  // A server whose telegram_status call (id 1) waits for its profile answer, which the frozen
  // fake data center holds back until `release` is called.
  const startHeldCall = async () => {
    await delayNextStatus(HOLD_MS);
    const server = start();
    await server.initialize();
    server.send(request(1, 'tools/call', STATUS_CALL));
    const held = await profileRequest();
    const release = await freezeBeforeAnswer(held);
    return { server, held, release };
  };

  // After its input ends, the server still writes the answers of calls in flight that are ready
  // within the grace, counted from the end of input, and then ends; an answer ready later is
  // dropped. Each held answer is released a while after the test ends the input: released, it
  // goes at once, as its delay has run out by then.
  const GRACE_MS = 5000;
  const releases = [
    { releasedAfterMs: 2000, written: true },
    { releasedAfterMs: 8000, written: false },
  ];
  for (const { releasedAfterMs, written } of releases) {
    it(`${written ? 'writes' : 'drops'} the answer of a call that is ready ${releasedAfterMs} ms `
      + 'after input ends', async () => {
      const { server, held, release } = await startHeldCall();
      await sleepUntil(answerDueAt(held));
      server.endInput();
      const ended = Date.now();
      await sleepUntil(ended + releasedAfterMs);
      assert.equal(server.lines.length, 1, 'an answer was written before its release');
      if (written) {
        assert.ok(server.running,
          `the server ended before the answer released ${releasedAfterMs} ms after input ended`);
      }
      release();
      const { code, at } = await server.exit;
      assert.equal(code, 0);
      if (written) {
        assert.equal(server.lines.length, 2,
          `the answer released ${releasedAfterMs} ms after input ended was not written`);
        const answer = JSON.parse(server.lines[1]);
        assert.equal(answer.id, 1);
        assert.equal(answer.result.structuredContent.authorized, true);
      } else {
        assert.equal(server.lines.length, 1,
          `the answer released ${releasedAfterMs} ms after input ended was written`);
        assert.ok(at - ended >= GRACE_MS, `the server ended ${at - ended} ms after input ended`);
      }
    });
  }

  it('Ctrl-C drops a call that is not done within the grace period', async () => {
    await delayNextStatus(10000);
    const server = start();
    await server.initialize();
    server.send(request(1, 'tools/call', STATUS_CALL));
    // The call has reached the fake data center once its profile request is logged.
    await profileRequest();
    const sent = Date.now();
    server.child.kill('SIGINT');
    const { code, at } = await server.exit;
    assert.equal(code, 0);
    assert.ok(at - sent < 3500, `took ${at - sent} ms`);
    assert.equal(server.lines.length, 1);
  });

  it('never writes the answer of a cancelled call', async () => {
    await delayNextStatus(1000);
    const server = start();
    await server.initialize();
    server.send(request(5, 'tools/call', STATUS_CALL));
    server.send({ jsonrpc: '2.0', method: 'notifications/cancelled', params: { requestId: 5 } });
    server.send(request(6, 'ping'));
    // Calls run one at a time: the next one is answered only once the cancelled one has ended,
    // when its answer, had it one, would have been written.
    server.send(request(7, 'tools/call', STATUS_CALL));
    await server.waitForLines(3);
    server.endInput();
    assert.equal((await server.exit).code, 0);
    assert.deepEqual(server.lines.map((line) => JSON.parse(line).id), [0, 6, 7]);
  });

  it('lists tools while a call holds the service, and runs calls one at a time', async () => {
    // With the first call's profile answer frozen in place, no call can be answered: the next
    // answer is the listing's.
    const { server, held, release } = await startHeldCall();
    server.send(request(2, 'tools/call', STATUS_CALL));
    server.send(request(3, 'tools/list'));
    const listing = (await server.waitForLines(2))[1];
    assert.equal(listing.id, 3, 'tools/list is answered first');
    // Let go before the held answer is due, so that a second call running beside the first
    // would show its requests then, before that answer.
    assert.ok(Date.now() < answerDueAt(held), 'the listing came after the held answer was due');
    release();
    const answers = (await server.waitForLines(4)).slice(2);
    server.endInput();
    assert.equal((await server.exit).code, 0);
    assert.deepEqual(answers.map((answer) => [answer.id, answer.result.isError]).sort(),
      [[1, false], [2, false]]);

    // The second call's Telegram requests start only after the first call's have been answered.
    const calls = fakeDc.requests().map((entry) => [entry.method, entry.time]);
    assert.deepEqual(calls.map(([method]) => method),
      ['updates.getState', 'users.getUsers', 'updates.getState', 'users.getUsers']);
    assert.ok(calls[2][1] * 1000 >= answerDueAt(held) - 100, JSON.stringify(calls));
  });
});
