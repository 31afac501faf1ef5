// The time a test entry is given, and the budget its waits share, for Node tests.
//
// ctest ends an entry at its TIMEOUT, which CMake also passes as VINTORAK_TEST_TIMEOUT. Every wait
// of the entry ends by one deadline, counted from the entry's own start and some way short of that
// timeout, so that a wait that never ends fails naming what it waited for, with time left to end
// what the test started. Nothing else limits a wait: a loaded machine only makes a test slower.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';

// Without ctest (a file run by hand) an entry gets what scripts/test gives by default.
export const TIMEOUT_SECONDS = Number(process.env.VINTORAK_TEST_TIMEOUT ?? 300);
// The share of the timeout that the waits may use; the rest is for reporting and cleaning up.
const SHARE = 0.85;

// Milliseconds since process `pid` started, from its start time in /proc (in clock ticks of
// 10 ms since boot, as on every Linux machine this runs on).
function millisecondsSinceStart(pid) {
  // The command name may hold spaces and parentheses: the fields follow its last ')'.
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  const startedMs = Number(fields[19]) * 10;
  const nowMs = Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]) * 1000;
  return Math.max(nowMs - startedMs, 0);
}

// `node --test FILE` runs the file in a child of the runner that ctest started: the entry began
// with the runner.
const entryProcess = process.env.NODE_TEST_CONTEXT ? process.ppid : process.pid;

// The wall-clock time (milliseconds since the epoch) by which every wait of the entry ends.
export const DEADLINE = Date.now() - millisecondsSinceStart(entryProcess) + SHARE * TIMEOUT_SECONDS * 1000;

// Milliseconds left of the entry's budget; throws, naming `what` was waited for, once it has run
// out.
export function remainingMs(what = 'the test') {
  const left = DEADLINE - Date.now();
  if (left <= 0) {
    throw new Error(`the budget of ${Math.round(SHARE * TIMEOUT_SECONDS)} s ran out waiting for ${what}`);
  }
  return left;
}

// Resolves with what `promise` resolves with, or throws once the entry's budget has run out,
// naming `what` was waited for.
export async function within(promise, what) {
  let timer;
  const expired = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`the budget ran out waiting for ${what}`)),
      Math.max(DEADLINE - Date.now(), 0));
  });
  try {
    return await Promise.race([promise, expired]);
  } finally {
    clearTimeout(timer);
  }
}

// Runs `file` with `args` as execFileSync does, within the entry's budget: a run still going when
// the budget runs out is killed, and the error names `what` was waited for.
export function execFileWithin(file, args, options, what) {
  try {
    return execFileSync(file, args, { ...options, timeout: remainingMs(what), killSignal: 'SIGKILL' });
  } catch (error) {
    if (error.code === 'ETIMEDOUT') throw new Error(`the budget ran out waiting for ${what}`);
    throw error;
  }
}
