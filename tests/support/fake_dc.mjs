// Starts the fake data center for a Node test and seeds data directories that talk to it,
// the same way tests/support/fake_dc.py does for Python tests.
import { spawn, execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync, existsSync, mkdirSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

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

// One running fake data center scripted by `account`, in `directory`; stop() ends it.
export class FakeDc {
  static async start(directory, account) {
    mkdirSync(directory, { recursive: true });
    const dc = new FakeDc(directory, account);
    dc.ready = JSON.parse(await dc.#nextLine());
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
    execFileSync('/usr/bin/python3', [join(fakeDcFolder, 'seed_session.py'), '--ready', this.readyPath,
      '--data-dir', dataDir, ...options], { stdio: ['ignore', 'ignore', 'inherit'] });
  }

  async command(command) {
    this.process.stdin.write(`${JSON.stringify(command)}\n`);
    const answer = JSON.parse(await this.#nextLine());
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

  async stop() {
    if (this.process.exitCode !== null || this.process.signalCode !== null) return;
    const ended = new Promise((resolve) => this.process.once('exit', resolve));
    this.process.stdin.end();
    const timer = setTimeout(() => this.process.kill('SIGKILL'), 10000);
    await ended;
    clearTimeout(timer);
  }
}
