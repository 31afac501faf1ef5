// File contents of the account: given bytes (hex, base64 or text) or a generated
// deterministic sequence of a given size, so large downloads need no fixture file.
import { createHash } from 'node:crypto';

const cache = new WeakMap();

function generated(size, seed) {
  const out = Buffer.alloc(size);
  let x = (seed >>> 0) || 0x9e3779b9;
  for (let i = 0; i < size; i++) {
    x ^= x << 13;
    x ^= x >>> 17;
    x ^= x << 5;
    out[i] = x & 0xff;
  }
  return out;
}

export function fileContent(spec) {
  let bytes = cache.get(spec);
  if (bytes) return bytes;
  if (typeof spec.hex === 'string') bytes = Buffer.from(spec.hex, 'hex');
  else if (typeof spec.base64 === 'string') bytes = Buffer.from(spec.base64, 'base64');
  else if (typeof spec.text === 'string') bytes = Buffer.from(spec.text, 'utf8');
  else if (Number.isInteger(spec.size)) bytes = generated(spec.size, spec.seed ?? 1);
  else throw new Error(`file needs hex, base64, text or size: ${JSON.stringify(spec)}`);
  cache.set(spec, bytes);
  return bytes;
}

export const sha256Hex = (bytes) => createHash('sha256').update(bytes).digest('hex');
