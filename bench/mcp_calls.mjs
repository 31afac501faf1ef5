// Sequential tool calls on one `vintorak mcp` process against the fake data center: 1000
// `tools/call telegram_status`, then as many `tools/list` (which never reach Telegram: the cost
// and memory of the protocol layer alone), then 100 `telegram_read_chat` of the last 100 messages
// of a 1000-message chat (chat state, one history request, 100 records and the read receipt per
// call). Each prints per-call latency (median, p99) and resident memory at each quarter of its
// calls, so steady growth shows apart from a warm-up step.
// MCP_BENCH_SOAK_SECONDS=N adds N seconds of telegram_status calls with the resident memory of
// every minute: after the warm-up it stays flat however many calls a session makes.
// Run through bench/mcp.sh, inside the offline namespace.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import readline from 'node:readline';
import {
  BINARY, request, serverEnv, startAccount,
} from '../tests/mcp/support.mjs';

const CALLS = Number(process.env.MCP_BENCH_CALLS ?? 1000);
const READS = Number(process.env.MCP_BENCH_READS ?? 100);
const SOAK_SECONDS = Number(process.env.MCP_BENCH_SOAK_SECONDS ?? 0);
const WARMUP = 20;
const READ_WARMUP = 5;

const rssKib = (pid) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];

// Bob's chat of 1000 messages a minute apart: texts of varied length, every fifth one outgoing,
// replies, photos and voice notes, so each record of a read carries what real ones do.
function bobsChat() {
  const messages = [];
  for (let i = 1; i <= 1000; i++) {
    const message = { id: i, date: 1700000000 + 60 * i, text: `message ${i} ${'lorem '.repeat(i % 20)}` };
    if (i % 5 === 0) message.out = true;
    if (i % 9 === 0) message.reply_to = i - 3;
    if (i % 7 === 0) {
      message.media = { photo: { id: String(70000 + i), access_hash: '1', sizes: [
        { type: 'm', w: 320, h: 240, size: 20000 }, { type: 'y', w: 1280, h: 960, size: 90000 }] } };
    } else if (i % 11 === 0) {
      message.media = { document: { id: String(80000 + i), access_hash: '2', kind: 'voice', size: 30000 } };
    }
    messages.push(message);
  }
  return {
    users: [{ id: 2000, access_hash: '8000', first_name: 'Bob', username: 'bob' }],
    dialogs: [{ peer: 'user:2000' }],
    messages: { 'user:2000': messages },
  };
}

const account = await startAccount('ada', bobsChat());
try {
  const server = spawn(BINARY, ['--data-dir', account.dataDir, 'mcp'],
    { cwd: account.dir, env: serverEnv(account.dir), stdio: ['pipe', 'pipe', 'inherit'] });
  const pending = new Map();
  readline.createInterface({ input: server.stdout }).on('line', (line) => {
    const message = JSON.parse(line);
    pending.get(message.id)?.(message);
    pending.delete(message.id);
  });
  let nextId = 0;
  const ask = (method, params) => new Promise((resolve) => {
    const id = nextId++;
    pending.set(id, resolve);
    server.stdin.write(`${JSON.stringify(request(id, method, params))}\n`);
  });
  const status = async () => {
    const answer = await ask('tools/call', { name: 'telegram_status', arguments: {} });
    if (answer.result?.structuredContent?.authorized !== true) {
      throw new Error(`unexpected answer: ${JSON.stringify(answer)}`);
    }
  };
  const list = async () => {
    const answer = await ask('tools/list');
    if (answer.result?.tools?.length !== 4) throw new Error(`unexpected answer: ${JSON.stringify(answer)}`);
  };
  const read = async () => {
    const answer = await ask('tools/call', {
      name: 'telegram_read_chat', arguments: { chat: 'user:2000', count: 100 },
    });
    const page = answer.result?.structuredContent;
    if (page?.messages?.length !== 100 || page.read_through_message_id !== 1000) {
      throw new Error(`unexpected answer: ${JSON.stringify(answer).slice(0, 500)}`);
    }
  };
  // Latencies in milliseconds and resident memory in KiB before the calls and after each quarter.
  const measure = async (call, calls, warmup) => {
    for (let i = 0; i < warmup; i++) await call();
    const rss = [rssKib(server.pid)];
    const latencies = [];
    for (let i = 0; i < calls; i++) {
      const started = process.hrtime.bigint();
      await call();
      latencies.push(Number(process.hrtime.bigint() - started) / 1e6);
      if ((i + 1) % Math.ceil(calls / 4) === 0 || i + 1 === calls) rss.push(rssKib(server.pid));
    }
    latencies.sort((a, b) => a - b);
    return { calls, warmup, latencies, rss };
  };
  const report = (name, { calls, warmup, latencies, rss }) => {
    const growth = rss.at(-1) - rss[0];
    console.log(`${name}: ${calls} sequential calls on one process (after ${warmup} warm-up calls)`);
    console.log(`  latency median / p99:  ${percentile(latencies, 0.5).toFixed(3)} ms / ${percentile(latencies, 0.99).toFixed(3)} ms`);
    console.log(`  RSS by quarter:        ${rss.join(' / ')} KiB (growth ${growth} KiB, ${(growth / calls).toFixed(3)} KiB per call)`);
  };
  const soak = async (seconds) => {
    const started = Date.now();
    const samples = [rssKib(server.pid)];
    let calls = 0;
    while (Date.now() - started < seconds * 1000) {
      await status();
      calls++;
      if (Date.now() - started >= samples.length * 60000) samples.push(rssKib(server.pid));
    }
    samples.push(rssKib(server.pid));
    console.log(`telegram_status for ${seconds} s: ${calls} calls`);
    console.log(`  RSS each minute:       ${samples.join(' ')} KiB`);
  };

  await ask('initialize', { protocolVersion: '2025-11-25', capabilities: {}, clientInfo: { name: 'bench', version: '1' } });
  report('tools/call telegram_status', await measure(status, CALLS, WARMUP));
  report('tools/list', await measure(list, CALLS, WARMUP));
  report('tools/call telegram_read_chat {chat: user:2000, count: 100}', await measure(read, READS, READ_WARMUP));
  if (SOAK_SECONDS > 0) await soak(SOAK_SECONDS);
  console.log(`load average (1/5/15):   ${loadavg().map((load) => load.toFixed(2)).join(' ')}`);
  server.stdin.end();
  await new Promise((resolve) => server.once('exit', resolve));
} finally {
  await account.cleanup();
}
