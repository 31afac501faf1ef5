// The Node launcher end to end: a fake data center, a data directory seeded for it, and the
// program answering `status` from it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { API_ENV, FakeDc, loadAccount } from './fake_dc.mjs';
import { execFileWithin } from './test_budget.mjs';

// What `vintorak ARGS` prints, within the entry's budget.
function runProgram(args, env) {
  return execFileWithin(process.env.VINTORAK_BIN, args, { env, encoding: 'utf8' },
    `vintorak ${args.at(-1)}`);
}

test('a seeded data directory reaches the fake data center', async (t) => {
  const directory = mkdtempSync(join(tmpdir(), 'vintorak-node-'));
  t.after(() => rmSync(directory, { recursive: true, force: true }));
  const dc = await FakeDc.start(join(directory, 'dc'), loadAccount('ada'));
  t.after(() => dc.stop());
  const dataDir = join(directory, 'data');
  dc.seed(dataDir);

  const out = runProgram(['--data-dir', dataDir, 'status'],
    { PATH: process.env.PATH, HOME: directory, ...API_ENV });
  assert.deepEqual(JSON.parse(out), {
    authorized: true,
    name: 'Ada Lovelace',
    session_file: join(dataDir, 'telegram.session'),
    user_id: '1000',
    username: 'ada',
  });
  assert.deepEqual(dc.methods(), ['updates.getState', 'users.getUsers']);
  assert.equal((await dc.command({ ready: {} })).ok, true);
  await assert.rejects(dc.command({ no_such_command: {} }), /refused/);
});

test('a half-written last line of the request log is left for the next read', async (t) => {
  const directory = mkdtempSync(join(tmpdir(), 'vintorak-node-'));
  t.after(() => rmSync(directory, { recursive: true, force: true }));
  const dc = await FakeDc.start(join(directory, 'dc'), loadAccount('ada'));
  t.after(() => dc.stop());
  appendFileSync(dc.logPath, '{"kind":"rpc","method":"help.getConfig"}\n{"kind":"rpc","method":"upd');

  assert.deepEqual(dc.methods(), ['help.getConfig']);
});
