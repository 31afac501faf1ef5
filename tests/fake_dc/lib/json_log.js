// JSON forms of decoded TL values (BigInt as decimal text, bytes as {"hex": ...}) and
// the JSON-lines request log.
import { closeSync, constants, openSync, writeSync } from 'node:fs';

export function toJsonValue(value) {
  if (typeof value === 'bigint') return value.toString();
  if (Buffer.isBuffer(value) || value instanceof Uint8Array) return { hex: Buffer.from(value).toString('hex') };
  if (Array.isArray(value)) return value.map(toJsonValue);
  if (value && typeof value === 'object') {
    if (typeof value.big === 'bigint') return value.big.toString();
    const out = {};
    for (const [k, v] of Object.entries(value)) if (v !== undefined) out[k] = toJsonValue(v);
    return out;
  }
  return value;
}

export class RequestLog {
  constructor(path) {
    this.path = path;
    this.entries = [];
    // Kept open: every request writes a line or two, and opening the file for each one cost
    // more than the request itself.
    this.fd = path ? openSync(path, constants.O_WRONLY | constants.O_CREAT | constants.O_TRUNC | constants.O_APPEND, 0o600) : null;
  }

  // Written synchronously so that a test reading the file after an answer sees the line.
  write(entry) {
    const line = { time: Date.now() / 1000, ...toJsonValue(entry) };
    this.entries.push(line);
    if (this.fd !== null) writeSync(this.fd, JSON.stringify(line) + '\n');
  }

  // The file is complete; later entries are kept in memory only.
  close() {
    if (this.fd !== null) closeSync(this.fd);
    this.fd = null;
  }
}
