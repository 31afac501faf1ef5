// Shared pieces of the end-to-end tests of `vintorak mcp`: a data directory seeded for the fake
// data center (tests/support/fake_dc.mjs), a raw process driver, and a JSON Schema 2020-12
// validator.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Client as HandshakeClient } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport as HandshakeStdio } from '@modelcontextprotocol/sdk/client/stdio.js';
import { Client as StatelessClient } from '@modelcontextprotocol/client';
import { StdioClientTransport as StatelessStdio } from '@modelcontextprotocol/client/stdio';
import Ajv2020 from 'ajv/dist/2020.js';
import { API_ENV, FakeDc, loadAccount } from '../support/fake_dc.mjs';
import { DEADLINE, within } from '../support/test_budget.mjs';

export const SOURCE_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const BINARY = path.resolve(process.env.VINTORAK_BIN ?? path.join(SOURCE_DIR, 'build/src/vintorak'));
export const GOLDEN_TOOLS = readGolden('tools_list.json');
export const GOLDEN_SERVER = readGolden('server_info.json');

// Every wait here ends by the entry's one deadline (tests/support/test_budget.mjs): a wait that
// never ends then fails naming what it waited for, with time left to end the processes the test
// started. Nothing else limits a wait, so a loaded machine only makes a test slower.
const pause = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

// Resolves once `ready()` holds, looking every 20 ms; `explain()` says what is missing.
export async function until(ready, explain) {
  while (!ready()) {
    if (Date.now() >= DEADLINE) throw new Error(`the budget ran out waiting: ${explain()}`);
    await pause(20);
  }
}

// Resolves at the wall-clock time `at` (milliseconds since the epoch, as the request log's times).
export const sleepUntil = (at) => pause(Math.max(0, at - Date.now()));

// The first request the fake data center has logged that `matches`, once there is one.
export async function logged(fakeDc, matches) {
  let found;
  await until(() => (found = fakeDc.requests().find(matches)) !== undefined,
    () => `no such request among ${JSON.stringify(fakeDc.methods())}`);
  return found;
}

// When a request logged with `entry` and held back by a rule's `delay_ms` gets its answer.
export const answerDueAt = (entry) => entry.time * 1000 + entry.injected.delayMs;

function readGolden(name) {
  return JSON.parse(readFileSync(path.join(SOURCE_DIR, 'tests/unit/mcp/golden', name), 'utf8'));
}

// A temporary directory (also the program's home and working directory) with a fake data center
// scripted by the account fixture `accountName`, and a data directory seeded for it; cleanup()
// stops the data center and removes the directory.
export async function startAccount(accountName, changes = {}) {
  const dir = mkdtempSync(path.join(tmpdir(), 'vintorak-mcp-'));
  const dataDir = path.join(dir, 'data');
  let fakeDc;
  try {
    fakeDc = await FakeDc.start(path.join(dir, 'fake_dc'), loadAccount(accountName, changes));
    fakeDc.seed(dataDir);
  } catch (error) {
    // Nobody gets the account to clean up after it.
    await fakeDc?.stop();
    rmSync(dir, { recursive: true, force: true });
    throw error;
  }
  let frozen = false;
  const thaw = () => {
    if (frozen) fakeDc.process.kill('SIGCONT');
    frozen = false;
  };
  return {
    dir,
    fakeDc,
    dataDir,
    // Stops the fake data center's process until the returned function is called: an answer it
    // holds back (`delay_ms`) stays unsent however long the test takes meanwhile, and leaves as
    // soon as the process runs again if its time has come. Unlike a longer delay, this holds the
    // answer until the test has done what it must do first, however slow the machine is.
    async freeze() {
      fakeDc.process.kill('SIGSTOP');
      frozen = true;
      await until(() => processState(fakeDc.process.pid) === 'T',
        () => 'the fake data center to stop');
      return thaw;
    },
    async cleanup() {
      thaw();
      await fakeDc.stop();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

// The state letter of a process (R running, S sleeping, T stopped, ...).
function processState(pid) {
  return /^\d+ \(.*\) (\S)/s.exec(readFileSync(`/proc/${pid}/stat`, 'utf8'))[1];
}

// The environment the program runs in: the API settings, a home, and `extra`.
export function serverEnv(home, extra = {}) {
  return { PATH: process.env.PATH, HOME: home, ...API_ENV, ...extra };
}

const CLIENT_INFO = { name: 'vintorak-e2e', version: '1.0.0' };

// The two official clients: the handshake-era one (`initialize`) and the stateless-era one (which
// probes with `server/discover` and then sends the revision in every request's `_meta`).
// connect(account) starts `vintorak mcp` on the account's data directory.
export const CLIENT_FLAVOURS = [
  {
    era: 'handshake',
    async connect(account) {
      const client = new HandshakeClient(CLIENT_INFO);
      await connectWithin(client, new HandshakeStdio(serverParameters(account)), 'handshake');
      return client;
    },
  },
  {
    era: 'stateless',
    async connect(account) {
      const client = new StatelessClient(CLIENT_INFO, { versionNegotiation: { mode: 'auto' } });
      await connectWithin(client, new StatelessStdio(serverParameters(account)), 'stateless');
      assert.equal(client.getNegotiatedProtocolVersion(), '2026-07-28');
      return client;
    },
  },
];

// Connects `client` through `transport` within the entry's budget; a client that does not get
// there ends its server, which nobody else would.
async function connectWithin(client, transport, era) {
  try {
    await within(client.connect(transport), `the ${era}-era client to connect`);
  } catch (error) {
    await client.close();
    throw error;
  }
}

function serverParameters(account) {
  return {
    command: BINARY, args: ['--data-dir', account.dataDir, 'mcp'], env: serverEnv(account.dir),
    cwd: account.dir, stderr: 'inherit',
  };
}

// The structured value of a successful tool result, whose one text item must be its compact JSON.
export function successOf(result) {
  assert.equal(result.isError, false, result.content?.[0]?.text);
  assert.deepEqual(result.content, [{ type: 'text', text: JSON.stringify(result.structuredContent) }]);
  return result.structuredContent;
}

// Checks a failed tool call's result: the error object as its one text item, with `code` and, when
// given, exactly `message`; no structured content, which hosts would validate as a success.
export function assertToolError(result, code, message, label = '') {
  assert.equal(result.isError, true, label);
  assert.equal(result.structuredContent, undefined, label);
  assert.equal(result.content.length, 1, label);
  const error = JSON.parse(result.content[0].text);
  assert.deepEqual(Object.keys(error), ['error', 'schema_version'], label);
  assert.equal(error.schema_version, 1, label);
  assert.equal(error.error.code, code, label);
  if (message !== undefined) assert.equal(error.error.message, message, label);
}

// `vintorak ARGS` with pipes on all three streams; stdout is read line by line.
export class RawServer {
  static running = new Set();

  // Ends every server a failed test left behind, so that none keeps the test process alive.
  static killAll() {
    for (const server of RawServer.running) server.child.kill('SIGKILL');
  }

  constructor(args, { cwd, env }) {
    this.child = spawn(BINARY, args, { cwd, env, stdio: ['pipe', 'pipe', 'pipe'] });
    RawServer.running.add(this);
    this.lines = [];
    this.stdout = '';
    this.stderr = '';
    this.waiters = [];
    // The pieces of the line not yet complete: a line of many MB arrives in many chunks, and
    // searching the whole output again with each of them would take minutes.
    let pieces = [];
    this.child.stdout.setEncoding('utf8');
    this.child.stdout.on('data', (chunk) => {
      this.stdout += chunk;
      let start = 0;
      for (let newline; (newline = chunk.indexOf('\n', start)) !== -1; start = newline + 1) {
        pieces.push(chunk.slice(start, newline));
        this.lines.push(pieces.join(''));
        pieces = [];
      }
      if (start < chunk.length) pieces.push(chunk.slice(start));
      for (const waiter of [...this.waiters]) waiter();
    });
    this.child.stderr.setEncoding('utf8');
    this.child.stderr.on('data', (chunk) => { this.stderr += chunk; });
    this.exited = new Promise((resolve) => {
      this.child.once('exit', (code, signal) => {
        RawServer.running.delete(this);
        resolve({ code, signal, at: Date.now() });
      });
    });
  }

  // How the process ended, { code, signal, at } (`at` when the test saw it end), within the
  // entry's budget.
  get exit() {
    return within(this.exited, `vintorak ${this.child.spawnargs.at(-1)} (pid ${this.child.pid}) to exit`);
  }

  // Whether the process still runs, as far as the test has seen.
  get running() {
    return RawServer.running.has(this);
  }

  send(message) {
    this.child.stdin.write(`${typeof message === 'string' ? message : JSON.stringify(message)}\n`);
  }

  endInput() { this.child.stdin.end(); }

  // The parsed stdout lines once there are at least `count`.
  async waitForLines(count) {
    await this.waitForLineCount(count);
    return this.lines.map((line) => JSON.parse(line));
  }

  // Returns once stdout holds at least `count` whole lines.
  async waitForLineCount(count) {
    while (this.lines.length < count) {
      if (Date.now() >= DEADLINE) {
        throw new Error(`the budget ran out waiting for ${count} lines, got: ${this.stdout.slice(0, 10000)}`);
      }
      await new Promise((resolve) => {
        const timer = setTimeout(resolve, 50);
        this.waiters.push(() => { clearTimeout(timer); resolve(); });
      });
      this.waiters = [];
    }
  }

  async initialize(version = '2025-11-25') {
    this.send(request(0, 'initialize', {
      protocolVersion: version, capabilities: {}, clientInfo: { name: 'e2e', version: '1' },
    }));
    this.send({ jsonrpc: '2.0', method: 'notifications/initialized' });
    return (await this.waitForLines(this.lines.length + 1)).at(-1);
  }
}

export function request(id, method, params) {
  return params === undefined ? { jsonrpc: '2.0', id, method } : { jsonrpc: '2.0', id, method, params };
}

// A JSON Schema 2020-12 validator that knows the numeric formats the tool schemas use.
export function schemaValidator() {
  const inRange = (min, max) => ({
    type: 'number',
    validate: (value) => Number.isInteger(value) && value >= min && value <= max,
  });
  return new Ajv2020({
    strict: true,
    allowUnionTypes: true,
    allErrors: true,
    formats: {
      int32: inRange(-(2 ** 31), 2 ** 31 - 1),
      uint32: inRange(0, 2 ** 32 - 1),
      uint64: inRange(0, Number.MAX_SAFE_INTEGER),
      uint: inRange(0, Number.MAX_SAFE_INTEGER),
      double: { type: 'number', validate: () => true },
    },
  });
}
