// 1000 sequential `tools/call telegram_status` on one `vintorak mcp` process against the fake
// data center: per-call latency (median, p99) and resident memory growth; then as many
// `tools/list`, which never reach Telegram, for the cost and memory of the protocol layer alone.
// Run through bench/mcp.sh, inside the offline namespace.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import readline from 'node:readline';
import {
  BINARY, request, serverEnv, startAccount,
} from '../tests/mcp/support.mjs';

const CALLS = Number(process.env.MCP_BENCH_CALLS ?? 1000);
const WARMUP = 20;

const rssKib = (pid) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];

const account = await startAccount('ada');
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
  // Latencies in milliseconds, and the growth of resident memory in KiB, over `CALLS` calls.
  const measure = async (call) => {
    for (let i = 0; i < WARMUP; i++) await call();
    const rssBefore = rssKib(server.pid);
    const latencies = [];
    for (let i = 0; i < CALLS; i++) {
      const started = process.hrtime.bigint();
      await call();
      latencies.push(Number(process.hrtime.bigint() - started) / 1e6);
    }
    latencies.sort((a, b) => a - b);
    return { latencies, rssBefore, rssAfter: rssKib(server.pid) };
  };
  const report = (name, { latencies, rssBefore, rssAfter }) => {
    console.log(`${name}: ${CALLS} sequential calls on one process (after ${WARMUP} warm-up calls)`);
    console.log(`  latency median / p99:  ${percentile(latencies, 0.5).toFixed(3)} ms / ${percentile(latencies, 0.99).toFixed(3)} ms`);
    console.log(`  RSS before / after:    ${rssBefore} KiB / ${rssAfter} KiB (growth ${rssAfter - rssBefore} KiB)`);
  };

  await ask('initialize', { protocolVersion: '2025-11-25', capabilities: {}, clientInfo: { name: 'bench', version: '1' } });
  report('tools/call telegram_status', await measure(status));
  report('tools/list', await measure(list));
  console.log(`load average (1/5/15):   ${loadavg().map((load) => load.toFixed(2)).join(' ')}`);
  server.stdin.end();
  await new Promise((resolve) => server.once('exit', resolve));
} finally {
  await account.cleanup();
}
