// Gives the Node test entry that imports it a temporary directory of its own, and removes it when
// the entry's process ends, whichever way, as tests/support/entry_directory.py does for Python
// entries: importing this module makes a fresh directory the temporary directory (TMPDIR) of this
// process and of every process it starts, and a reaper (entry_reaper.py) removes it, ending what
// still uses it, once this process has ended, also when ctest kills the entry at its TIMEOUT.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const reaperScript = join(dirname(fileURLToPath(import.meta.url)), 'entry_reaper.py');

function takeDirectory() {
  const inherited = process.env.VINTORAK_ENTRY_DIR;
  if (inherited && existsSync(inherited)) return inherited;
  const directory = mkdtempSync(join(tmpdir(), 'vintorak-entry-'));
  // The pipe to its standard input stays open as long as this process lives; neither it nor the
  // reaper keeps this process from ending.
  const reaper = spawn('/usr/bin/python3', [reaperScript, directory],
    { stdio: ['pipe', 'ignore', 'ignore'], detached: true });
  reaper.unref();
  reaper.stdin.unref();
  return directory;
}

export const ENTRY_DIRECTORY = takeDirectory();
process.env.VINTORAK_ENTRY_DIR = ENTRY_DIRECTORY;
process.env.TMPDIR = ENTRY_DIRECTORY;
