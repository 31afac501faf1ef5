#!/usr/bin/env node
// Launcher of the fake data center for tests outside Node:
//   node tests/fake_dc/server.js --account account.json --log requests.jsonl --ready-file ready.json
// It starts every data center of the account on loopback, writes the ready file (ports,
// auth keys, the test RSA key, peers, files) and prints the same JSON as one line on
// stdout. It stops on SIGTERM or SIGINT, and when stdin is a pipe or socket, at its end.
// While running, each stdin line may hold one JSON command (see README.md).
import { fstatSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { parseArgs } from 'node:util';
import { runCommand } from './lib/commands.js';
import { FakeDc } from './lib/fake_dc.js';

const USAGE = 'usage: node server.js --account FILE [--log FILE] [--ready-file FILE] [--reuse-ready FILE] [--host 127.0.0.1] [--quiet]';

function parseOptions() {
  const { values } = parseArgs({
    options: {
      account: { type: 'string' },
      log: { type: 'string' },
      'ready-file': { type: 'string' },
      'reuse-ready': { type: 'string' },
      host: { type: 'string', default: '127.0.0.1' },
      quiet: { type: 'boolean', default: false },
      help: { type: 'boolean', default: false },
    },
  });
  if (values.help) {
    process.stdout.write(USAGE + '\n');
    process.exit(0);
  }
  if (!values.account) throw new Error(USAGE);
  return values;
}

// The ready file holds auth keys: private, and renamed into place so that a reader
// never sees half of it.
function writeReadyFile(path, info) {
  const partial = `${path}.partial`;
  writeFileSync(partial, JSON.stringify(info, null, 2) + '\n', { mode: 0o600 });
  renameSync(partial, path);
}

function stdinIsPipe() {
  try {
    const stat = fstatSync(0);
    return stat.isFIFO() || stat.isSocket();
  } catch {
    return false;
  }
}

// A restarted server keeps the auth keys and ports of an earlier run, so that a
// session seeded from that run's ready file still reaches it.
function reuseReady(account, path) {
  const earlier = JSON.parse(readFileSync(path, 'utf8'));
  const dcs = account.dcs ?? earlier.dcs.map((dc) => ({ id: dc.id }));
  for (const dc of dcs) {
    const previous = earlier.dcs.find((d) => d.id === dc.id);
    if (!previous) continue;
    dc.auth_key ??= previous.auth_key;
    dc.port ??= previous.port;
  }
  return { ...account, dcs };
}

async function main() {
  const options = parseOptions();
  let account = JSON.parse(readFileSync(options.account, 'utf8'));
  if (options['reuse-ready']) account = reuseReady(account, options['reuse-ready']);
  const fake = await new FakeDc({ account, logPath: options.log ?? null, host: options.host, quiet: options.quiet }).start();
  let stopping = false;
  const stop = async () => {
    if (stopping) return;
    stopping = true;
    await fake.stop();
    process.exit(0);
  };
  // Before the ready line: a test may signal as soon as it has read it.
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
  const info = fake.readyInfo();
  if (options['ready-file']) writeReadyFile(options['ready-file'], info);
  process.stdout.write(JSON.stringify(info) + '\n');

  if (stdinIsPipe()) {
    const lines = createInterface({ input: process.stdin });
    lines.on('line', (line) => {
      if (!line.trim()) return;
      try {
        const extra = runCommand(fake, JSON.parse(line));
        process.stdout.write(JSON.stringify({ ok: true, ...extra }) + '\n');
      } catch (err) {
        process.stdout.write(JSON.stringify({ ok: false, error: String(err.message ?? err) }) + '\n');
      }
    });
    lines.on('close', stop);
  }
}

main().catch((err) => {
  process.stderr.write(`fake data center: ${err.message ?? err}\n`);
  process.exit(1);
});
