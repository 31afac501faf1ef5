// Starts the fake data center for a Node test and seeds data directories that talk to it,
// the same way tests/support/fake_dc.py does for Python tests.
import { spawn } from 'node:child_process';
import { readFileSync, writeFileSync, existsSync, mkdirSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { DEADLINE, execFileWithin, within } from './test_budget.mjs';
// Imported for what it does: what a test makes in its temporary directory goes with the entry,
// also when ctest kills the entry.
import './entry_directory.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const fakeDcFolder = join(dirname(here), 'fake_dc');

// Any well-formed values do: the fake data center takes every API ID and hash.
export const API_ENV = {
  TELEGRAM_API_ID: '12345',
  TELEGRAM_API_HASH: '0123456789abcdef0123456789abcdef',
};

// The account fixture accounts/NAME.json with the top-level keys in `changes` replaced.
export function loadAccount(name, changes = {}) {
  const account = JSON.parse(readFileSync(join(here, 'accounts', `${name}.json`), 'utf8'));
  return { ...account, ...structuredClone(changes) };
}

// How long a fake data center whose input has ended may take to end by itself before it is
// killed; it has nothing to finish that a test would miss.
const STOP_GRACE_MS = 10000;

// One running fake data center scripted by `account`, in `directory`; stop() ends it. Every wait
// ends by the entry's budget (test_budget.mjs), naming what it waited for.
export class FakeDc {
  static async start(directory, account) {
    mkdirSync(directory, { recursive: true });
    const dc = new FakeDc(directory, account);
    try {
      dc.ready = JSON.parse(await within(dc.#nextLine(), 'the fake data center to be ready'));
    } catch (error) {
      dc.process.kill('SIGKILL');
      throw error;
    }
    return dc;
  }

  #lines = [];
  #waiting = [];

  constructor(directory, account) {
    this.directory = directory;
    this.logPath = join(directory, 'requests.jsonl');
    this.readyPath = join(directory, 'ready.json');
    const accountPath = join(directory, 'account.json');
    writeFileSync(accountPath, JSON.stringify(account));
    // stdin is a pipe: the server ends when the test lets go of it, even after a crash.
    this.process = spawn(process.execPath, [join(fakeDcFolder, 'server.js'), '--account', accountPath,
      '--log', this.logPath, '--ready-file', this.readyPath, '--quiet'],
    { stdio: ['pipe', 'pipe', 'inherit'] });
    const lines = createInterface({ input: this.process.stdout });
    lines.on('line', (line) => this.#deliver(line));
    lines.on('close', () => this.#deliver(null));
  }

  #deliver(line) {
    const waiter = this.#waiting.shift();
    if (waiter) waiter(line);
    else this.#lines.push(line);
  }

  async #nextLine() {
    const line = this.#lines.length > 0
      ? this.#lines.shift()
      : await new Promise((resolve) => this.#waiting.push(resolve));
    if (line === null) throw new Error('the fake data center ended its output');
    return line;
  }

  // Writes DATA_DIR/telegram.session with the fake DCs' addresses and the home key; `options`
  // are those of seed_session.py.
  seed(dataDir, ...options) {
    execFileWithin('/usr/bin/python3', [join(fakeDcFolder, 'seed_session.py'), '--ready', this.readyPath,
      '--data-dir', dataDir, ...options], { stdio: ['ignore', 'ignore', 'inherit'] }, 'seed_session.py');
  }

  async command(command) {
    this.process.stdin.write(`${JSON.stringify(command)}\n`);
    const answer = JSON.parse(await within(this.#nextLine(),
      `the fake data center to answer ${JSON.stringify(command)}`));
    if (!answer.ok) throw new Error(`fake data center refused ${JSON.stringify(command)}: ${JSON.stringify(answer)}`);
    return answer;
  }

  // The logged requests of one kind, oldest first. The server may be writing a line as the log
  // is read: only lines that end in a newline are complete.
  requests(kind = 'rpc') {
    if (!existsSync(this.logPath)) return [];
    const complete = readFileSync(this.logPath, 'utf8').split('\n').slice(0, -1);
    return complete.filter((line) => line.trim())
      .map((line) => JSON.parse(line)).filter((entry) => entry.kind === kind);
  }

  methods() {
    return this.requests().map((entry) => entry.method);
  }

  // Ends the server by the end of its input, or kills it once it has had its time, or once the
  // entry's budget has run out: a failed test still ends it before ctest ends the entry.
  async stop() {
    if (this.process.exitCode !== null || this.process.signalCode !== null) return;
    const ended = new Promise((resolve) => this.process.once('exit', resolve));
    this.process.stdin.end();
    const timer = setTimeout(() => this.process.kill('SIGKILL'),
      Math.max(Math.min(STOP_GRACE_MS, DEADLINE - Date.now()), 0));
    await ended;
    clearTimeout(timer);
  }
}
