// The launcher and the seeding helper as other tests use them: start server.js, read
// its ready file, talk to it, seed a session database, read the request log, stop it.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { createInterface } from 'node:readline';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import Long from 'long';
import { ClientTransport, EncryptedSession, withLayer } from './client/mini_client.js';
import { fixtureAccount } from './helpers.js';
import { execFileWithin, within } from '../../support/test_budget.mjs';
// Imported for what it does: the scratch directories go with the entry, also when ctest kills it.
import '../../support/entry_directory.mjs';

const HERE = fileURLToPath(new URL('..', import.meta.url));

// Every server and directory a test makes is ended and removed once the file's tests are
// done, whether they passed or not, so that a failed assertion leaves no server behind.
const started = [];
const scratchDirs = [];
after(() => {
  for (const child of started) child.kill('SIGKILL');
  for (const dir of scratchDirs) rmSync(dir, { recursive: true, force: true });
});

function scratchDir() {
  const dir = mkdtempSync(join(tmpdir(), 'fake-dc-'));
  scratchDirs.push(dir);
  return dir;
}

// Runs Debian's Python with `args` within the entry's budget; returns its stdout as text.
function python(args, options = {}) {
  const what = args[0] === '-c' ? 'a Python query of the session database' : basename(args[0]);
  return execFileWithin('/usr/bin/python3', args, options, what).toString();
}

function startServer(dir, { extraArgs = [], account = fixtureAccount({ inject: [{ method: 'messages.getPinnedDialogs', error: 'FLOOD_WAIT_1' }] }) } = {}) {
  const accountPath = join(dir, 'account.json');
  writeFileSync(accountPath, JSON.stringify(account));
  const args = [join(HERE, 'server.js'), '--account', accountPath, '--log', join(dir, 'requests.jsonl'), '--ready-file', join(dir, 'ready.json'), '--quiet', ...extraArgs];
  const child = spawn(process.execPath, args, { stdio: ['pipe', 'pipe', 'inherit'] });
  started.push(child);
  const lines = createInterface({ input: child.stdout });
  const nextLine = () => within(new Promise((resolve) => lines.once('line', (line) => resolve(JSON.parse(line)))), 'a line from the fake data center');
  const exit = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  return { child, nextLine, exited: () => within(exit, 'the fake data center to exit') };
}

describe('launcher', () => {
  let dir;
  let server;
  let ready;
  before(async () => {
    dir = scratchDir();
    server = startServer(dir);
    ready = await server.nextLine();
  });

  test('the ready file matches stdout, is private and names every DC', () => {
    const file = JSON.parse(readFileSync(join(dir, 'ready.json'), 'utf8'));
    assert.deepEqual(file, ready);
    assert.equal(statSync(join(dir, 'ready.json')).mode & 0o777, 0o600);
    assert.deepEqual(ready.dcs.map((d) => [d.id, d.host, d.auth_key.length, d.authorized]), [[1, '127.0.0.1', 512, false], [2, '127.0.0.1', 512, true], [4, '127.0.0.1', 512, false]]);
    assert.equal(ready.home_dc, 2);
    assert.equal(ready.rsa.fingerprint, '-3072278877791446755');
  });

  test('requests reach it, are logged as JSON lines, and stdin commands change it', async () => {
    const dc2 = ready.dcs.find((d) => d.id === 2);
    const transport = await ClientTransport.connect(dc2.port, { dcId: 2 });
    const session = new EncryptedSession(transport, Buffer.from(dc2.auth_key, 'hex'));
    await session.invoke(withLayer({ _: 'updates.getState' }));
    await assert.rejects(session.invoke({ _: 'messages.getPinnedDialogs', folderId: 0 }), { code: 420 });
    server.child.stdin.write(JSON.stringify({ inject: { method: 'updates.getState', error: 'AUTH_KEY_UNREGISTERED' } }) + '\n');
    assert.deepEqual(await server.nextLine(), { ok: true });
    await assert.rejects(session.invoke({ _: 'updates.getState' }), { code: 401 });
    server.child.stdin.write('{"no_such_command": 1}\n');
    assert.equal((await server.nextLine()).ok, false);
    session.close();
    const log = readFileSync(join(dir, 'requests.jsonl'), 'utf8').trim().split('\n').map((line) => JSON.parse(line));
    const rpc = log.filter((e) => e.kind === 'rpc');
    assert.deepEqual(rpc.map((e) => [e.dc, e.method]), [[2, 'updates.getState'], [2, 'messages.getPinnedDialogs'], [2, 'updates.getState']]);
    assert.equal(rpc[1].injected.error.code, 420);
    assert.equal(rpc[0].wrappers[1].deviceModel, 'test client');
  });

  test('the seeding helper writes the session layout with loopback addresses and keys', () => {
    const dataDir = join(dir, 'data');
    const script = join(HERE, 'seed_session.py');
    const sessionPath = python([script, '--ready', join(dir, 'ready.json'), '--data-dir', dataDir, '--peers']).trim();
    assert.equal(sessionPath, join(dataDir, 'telegram.session'));
    assert.equal(statSync(sessionPath).mode & 0o777, 0o600);
    assert.equal(statSync(dataDir).mode & 0o777, 0o700);
    const dump = JSON.parse(python(['-c', `
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
q = lambda sql: [list(r) for r in db.execute(sql)]
print(json.dumps({
  "version": q("PRAGMA user_version")[0][0],
  "tables": sorted(r[0] for r in q("SELECT name FROM sqlite_master WHERE type='table'")),
  "home": q("SELECT dc_id FROM dc_home"),
  "dcs": [[r[0], r[1], r[2], None if r[3] is None else bytes(r[3]).hex()] for r in db.execute("SELECT dc_id, ipv4, ipv6, auth_key FROM dc_option ORDER BY dc_id")],
  "peers": q("SELECT peer_id, hash, subtype FROM peer_info ORDER BY peer_id"),
  "state": q("SELECT pts, qts, date, seq FROM update_state"),
}))`, sessionPath]));
    assert.equal(dump.version, 1);
    assert.deepEqual(dump.tables, ['channel_state', 'dc_home', 'dc_option', 'peer_info', 'update_state']);
    assert.deepEqual(dump.home, [[2]]);
    const dc2 = ready.dcs.find((d) => d.id === 2);
    assert.deepEqual(dump.dcs.map((d) => [d[0], d[1], d[3] !== null]), ready.dcs.map((d) => [d.id, `127.0.0.1:${d.port}`, d.id === 2]));
    assert.equal(dump.dcs.find((d) => d[0] === 2)[3], dc2.auth_key);
    assert.deepEqual(dump.peers, [[-1000000004001, 9005, 4], [-1000000004000, 9004, 8], [-300, 0, null], [1000, -7001, 1], [2000, 8002, null], [2001, 8003, 2]]);
    assert.deepEqual(dump.state, [[100, 3, 1700000000, 7]]);
    assert.throws(() => python([script, '--ready', join(dir, 'ready.json'), '--data-dir', dataDir], { stdio: 'pipe' }), /exists/);

    python([script, '--ready', join(dir, 'ready.json'), '--data-dir', dataDir, '--replace', '--keys', 'all', '--no-self', '--no-update-state']);
    const counts = python(['-c', `
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
print(*[db.execute(q).fetchone()[0] for q in ("SELECT count(auth_key) FROM dc_option", "SELECT count(*) FROM peer_info", "SELECT count(*) FROM update_state")])`, sessionPath]).trim();
    assert.equal(counts, `${ready.dcs.length} 0 0`);
  });

  test('a seeded key is the one the DC accepts', async () => {
    const dc2 = ready.dcs.find((d) => d.id === 2);
    const transport = await ClientTransport.connect(dc2.port, { framing: 'abridged', dcId: 2 });
    const session = new EncryptedSession(transport, Buffer.from(dc2.auth_key, 'hex'));
    const pong = await session.invoke({ _: 'mt_ping', pingId: Long.fromNumber(5) });
    assert.equal(pong.value.pingId.toNumber(), 5);
    session.close();
  });
});

test('the launcher stops on SIGTERM and on the end of stdin', async () => {
  const byTerm = startServer(scratchDir());
  await byTerm.nextLine();
  byTerm.child.kill('SIGTERM');
  assert.deepEqual(await byTerm.exited(), { code: 0, signal: null });
  const byStdin = startServer(scratchDir());
  await byStdin.nextLine();
  byStdin.child.stdin.end();
  assert.deepEqual(await byStdin.exited(), { code: 0, signal: null });
});

test('a restarted server reuses the keys and ports of an earlier ready file', async () => {
  const dir = scratchDir();
  const first = startServer(dir);
  const ready = await first.nextLine();
  first.child.kill('SIGTERM');
  await first.exited();
  writeFileSync(join(dir, 'earlier.json'), JSON.stringify(ready));
  const second = startServer(dir, { extraArgs: ['--reuse-ready', join(dir, 'earlier.json')] });
  const again = await second.nextLine();
  assert.deepEqual(again.dcs.map((d) => [d.id, d.port, d.auth_key]), ready.dcs.map((d) => [d.id, d.port, d.auth_key]));
  const dc2 = again.dcs.find((d) => d.id === 2);
  const transport = await ClientTransport.connect(dc2.port, { dcId: 2 });
  const session = new EncryptedSession(transport, Buffer.from(dc2.auth_key, 'hex'));
  assert.equal((await session.invoke({ _: 'updates.getState' })).value.pts, 100);
  session.close();
  second.child.kill('SIGTERM');
  await second.exited();
});

test('stdin commands scan the latest login token and report the state that follows', async () => {
  const server = startServer(scratchDir(), { account: fixtureAccount({ logged_in: false, login: { scan_after_exports: null } }) });
  const ready = await server.nextLine();
  const dc2 = ready.dcs.find((d) => d.id === 2);
  assert.equal(dc2.authorized, false);
  server.child.stdin.write('{"scan_login": {}}\n');
  assert.deepEqual(await server.nextLine(), { ok: false, error: 'no login token has been exported there' });
  const session = new EncryptedSession(await ClientTransport.connect(dc2.port, { dcId: 2 }), Buffer.from(dc2.auth_key, 'hex'));
  const exportToken = { _: 'auth.exportLoginToken', apiId: 1, apiHash: 'x', exceptIds: [] };
  assert.equal((await session.invoke(withLayer(exportToken))).value._, 'auth.loginToken');
  server.child.stdin.write('{"scan_login": {"dc": 2}}\n');
  assert.deepEqual(await server.nextLine(), { ok: true });
  assert.equal((await session.nextUpdate()).update._, 'updateLoginToken');
  assert.equal((await session.invoke(exportToken)).value._, 'auth.loginTokenSuccess');
  server.child.stdin.write('{"ready": {}}\n');
  const state = await server.nextLine();
  assert.deepEqual(state.ready.dcs.map((d) => [d.id, d.authorized]), [[1, false], [2, true], [4, false]]);
  session.close();
  server.child.kill('SIGTERM');
  await server.exited();
});
