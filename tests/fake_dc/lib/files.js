// File contents of the account: given bytes (hex, base64 or text) or a generated
// deterministic sequence of a given size, so large downloads need no fixture file.
import { createHash } from 'node:crypto';

const contents = new WeakMap();
const digests = new WeakMap();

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

// The seed of a file generated without one: FNV-1a of its location, so the same
// location always holds the same bytes.
export function seedOf(location) {
  let h = 0x811c9dc5;
  for (const byte of Buffer.from(location, 'utf8')) h = Math.imul(h ^ byte, 0x01000193) >>> 0;
  return h;
}

export function fileContent(spec) {
  let bytes = contents.get(spec);
  if (bytes) return bytes;
  if (typeof spec.hex === 'string') bytes = Buffer.from(spec.hex, 'hex');
  else if (typeof spec.base64 === 'string') bytes = Buffer.from(spec.base64, 'base64');
  else if (typeof spec.text === 'string') bytes = Buffer.from(spec.text, 'utf8');
  else if (Number.isInteger(spec.size)) bytes = generated(spec.size, spec.seed ?? 1);
  else throw new Error(`file needs hex, base64, text or size: ${JSON.stringify(spec)}`);
  contents.set(spec, bytes);
  return bytes;
}

export const sha256Hex = (bytes) => createHash('sha256').update(bytes).digest('hex');

// The SHA-256 of a file's content, computed once per file.
export function fileDigest(spec) {
  let digest = digests.get(spec);
  if (!digest) {
    digest = sha256Hex(fileContent(spec));
    digests.set(spec, digest);
  }
  return digest;
}
