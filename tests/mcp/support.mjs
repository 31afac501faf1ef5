// Shared pieces of the end-to-end tests of `vintorak mcp`: the fake data center, seeded data
// directories, a raw process driver, and a JSON Schema 2020-12 validator.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import Ajv2020 from 'ajv/dist/2020.js';

export const SOURCE_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const BINARY = path.resolve(process.env.VINTORAK_BIN ?? path.join(SOURCE_DIR, 'build/src/vintorak'));
export const GOLDEN_TOOLS = readGolden('tools_list.json');
export const GOLDEN_SERVER = readGolden('server_info.json');
export const API = {
  TELEGRAM_API_ID: '12345',
  TELEGRAM_API_HASH: '0123456789abcdef0123456789abcdef',
};
export const ADA = {
  id: 1000, access_hash: '-7001', first_name: 'Ada', last_name: 'Lovelace', username: 'ada',
};

function readGolden(name) {
  return JSON.parse(readFileSync(path.join(SOURCE_DIR, 'tests/unit/mcp/golden', name), 'utf8'));
}

// A temporary working directory (with an empty home) removed by cleanup().
export function makeWorkdir() {
  const dir = mkdtempSync(path.join(tmpdir(), 'vintorak-mcp-'));
  return { dir, cleanup: () => rmSync(dir, { recursive: true, force: true }) };
}

// The environment the program runs in: no settings but the API credentials and `extra`.
export function serverEnv(workdir, extra = {}) {
  return { PATH: process.env.PATH, HOME: workdir, ...API, ...extra };
}

// One running fake data center scripted by `account`; it ends when stop() closes its stdin.
export async function startFakeDc(workdir, account) {
  const accountPath = path.join(workdir, 'account.json');
  const logPath = path.join(workdir, 'requests.jsonl');
  const readyPath = path.join(workdir, 'ready.json');
  writeFileSync(accountPath, JSON.stringify(account));
  const child = spawn('node', [path.join(SOURCE_DIR, 'tests/fake_dc/server.js'), '--account',
    accountPath, '--log', logPath, '--ready-file', readyPath, '--quiet'],
  { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = readline.createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  const first = await lines.next();
  if (first.done) throw new Error('the fake data center did not start');
  return {
    ready: JSON.parse(first.value),
    readyPath,
    async command(command) {
      child.stdin.write(`${JSON.stringify(command)}\n`);
      const answer = JSON.parse((await lines.next()).value);
      if (!answer.ok) throw new Error(`fake data center refused ${JSON.stringify(command)}`);
      return answer;
    },
    rpcRequests() {
      if (!existsSync(logPath)) return [];
      return readFileSync(logPath, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line))
        .filter((entry) => entry.kind === 'rpc');
    },
    async stop() {
      const ended = new Promise((resolve) => child.once('exit', resolve));
      child.stdin.end();
      await ended;
    },
  };
}

// Writes DATA_DIR/telegram.session with the fake data center's addresses and signed-in key.
export function seed(fakeDc, dataDir) {
  const result = spawnSync('/usr/bin/python3', [path.join(SOURCE_DIR, 'tests/fake_dc/seed_session.py'),
    '--ready', fakeDc.readyPath, '--data-dir', dataDir], { stdio: ['ignore', 'ignore', 'inherit'] });
  if (result.status !== 0) throw new Error('seeding the session failed');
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
    this.child.stdout.setEncoding('utf8');
    this.child.stdout.on('data', (chunk) => {
      this.stdout += chunk;
      const complete = this.stdout.split('\n').slice(0, -1);
      this.lines = complete;
      for (const waiter of [...this.waiters]) waiter();
    });
    this.child.stderr.setEncoding('utf8');
    this.child.stderr.on('data', (chunk) => { this.stderr += chunk; });
    this.exit = new Promise((resolve) => {
      this.child.once('exit', (code, signal) => {
        RawServer.running.delete(this);
        resolve({ code, signal, at: Date.now() });
      });
    });
  }

  send(message) {
    this.child.stdin.write(`${typeof message === 'string' ? message : JSON.stringify(message)}\n`);
  }

  endInput() { this.child.stdin.end(); }

  // The parsed stdout lines once there are at least `count`.
  async waitForLines(count, timeoutMs = 20000) {
    const deadline = Date.now() + timeoutMs;
    while (this.lines.length < count) {
      if (Date.now() > deadline) throw new Error(`expected ${count} lines, got: ${this.stdout}`);
      await new Promise((resolve) => {
        const timer = setTimeout(resolve, 50);
        this.waiters.push(() => { clearTimeout(timer); resolve(); });
      });
      this.waiters = [];
    }
    return this.lines.map((line) => JSON.parse(line));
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
