// Answers are written by @mtcute/tl's generated writer. Before that, `build` walks the
// value along the schema so that handlers and account files may be loose: longs as
// BigInt, number or decimal text; bytes as Buffer, {hex} or {base64}; missing required
// fields filled with neutral defaults (0, "", empty vector, the simplest constructor).
import { createRequire } from 'node:module';
import { TlBinaryWriter } from '@mtcute/tl-runtime';
import { CORE_IDS, schema } from './tl_schema.js';

const require = createRequire(import.meta.url);
const { __tlWriterMap: writerMap } = require('@mtcute/tl/binary/writer.js');

const MAX_DEFAULT_DEPTH = 6;

// The writer reads a long's halves as `.low` and `.high`; valueOf lets the same value
// pass where the writer does arithmetic.
class LongValue {
  constructor(big) {
    this.low = Number(BigInt.asIntN(32, big));
    this.high = Number(BigInt.asIntN(32, big >> 32n));
    this.big = big;
  }
  valueOf() {
    return Number(this.big);
  }
}

export function toBigInt(value) {
  if (typeof value === 'bigint') return value;
  if (value instanceof LongValue) return value.big;
  if (typeof value === 'number') {
    if (!Number.isInteger(value)) throw new Error(`long expected, got ${value}`);
    return BigInt(value);
  }
  if (typeof value === 'string' && /^-?\d+$/.test(value)) return BigInt(value);
  throw new Error(`long expected, got ${JSON.stringify(value)}`);
}

export function toBuffer(value) {
  if (Buffer.isBuffer(value)) return value;
  if (value instanceof Uint8Array) return Buffer.from(value);
  if (value && typeof value === 'object') {
    if (typeof value.hex === 'string') return Buffer.from(value.hex, 'hex');
    if (typeof value.base64 === 'string') return Buffer.from(value.base64, 'base64');
    if (typeof value.text === 'string') return Buffer.from(value.text, 'utf8');
  }
  if (typeof value === 'string') return Buffer.from(value, 'utf8');
  throw new Error(`bytes expected, got ${JSON.stringify(value)}`);
}

function defaultFor(type, modifiers, depth) {
  if (modifiers?.isVector || modifiers?.isBareVector) return [];
  switch (type) {
    case 'int':
    case 'int53':
    case 'double':
      return 0;
    case 'long':
      return new LongValue(0n);
    case 'int128':
      return Buffer.alloc(16);
    case 'int256':
      return Buffer.alloc(32);
    case 'bytes':
      return Buffer.alloc(0);
    case 'string':
      return '';
    case 'Bool':
      return false;
    default:
      return buildObject({ _: simplestConstructor(type, depth) }, depth + 1);
  }
}

function requiredCount(entry) {
  return entry.arguments.filter((arg) => !arg.predicate && arg.type !== '#').length;
}

function simplestConstructor(type, depth) {
  if (depth > MAX_DEFAULT_DEPTH) throw new Error(`cannot invent a default ${type}`);
  const classes = schema().classesByType.get(type);
  if (!classes) throw new Error(`no constructor for type ${type}`);
  return classes.reduce((best, entry) => (requiredCount(entry) < requiredCount(best) ? entry : best)).name;
}

function buildValue(value, type, modifiers, depth) {
  if (modifiers?.isVector || modifiers?.isBareVector) {
    if (!Array.isArray(value)) throw new Error(`vector expected for ${type}`);
    return value.map((item) => buildValue(item, type, {}, depth + 1));
  }
  switch (type) {
    case 'int':
    case 'double': {
      const n = typeof value === 'string' && value.trim() !== '' ? Number(value) : value;
      if (typeof n !== 'number' || !Number.isFinite(n) || (type === 'int' && !Number.isInteger(n))) {
        throw new Error(`${type} expected, got ${JSON.stringify(value)}`);
      }
      return n;
    }
    case 'int53':
      return Number(toBigInt(value));
    case 'long':
      return new LongValue(toBigInt(value));
    case 'int128':
    case 'int256':
    case 'bytes':
      return toBuffer(value);
    case 'string':
      return Buffer.isBuffer(value) ? value.toString('utf8') : String(value);
    case 'Bool':
      return Boolean(value);
    case 'true':
      return value === true;
    default:
      if (!value || typeof value !== 'object' || typeof value._ !== 'string') {
        throw new Error(`TL object expected for ${type}, got ${JSON.stringify(value)}`);
      }
      return buildObject(value, depth + 1);
  }
}

// An object kept as its bytes (serializedObject), which the writer copies where the object goes.
const SERIALIZED = 'fake_dc.serialized';

// Normalizes one TL object (`_` the schema name; camelCase keys, or the schema's own
// snake_case ones as account files may spell them) for the writer.
export function buildObject(value, depth = 0) {
  if (value._ === SERIALIZED) return value;
  const entry = schema().entry(value._);
  const out = { _: entry.name };
  for (const arg of entry.arguments) {
    if (arg.type === '#') continue;
    const given = value[arg.key] ?? value[arg.name];
    if (given === undefined || given === null) {
      if (!arg.predicate) out[arg.key] = defaultFor(arg.type, arg.typeModifiers, depth);
      continue;
    }
    out[arg.key] = buildValue(given, arg.type, arg.typeModifiers, depth);
  }
  return out;
}

const writers = { ...writerMap, [SERIALIZED]: (writer, value) => writer.raw(value.bytes) };

export function serializeObject(value) {
  const built = buildObject(value);
  return Buffer.from(TlBinaryWriter.serializeObject(writers, built));
}

// `value` written now, to be placed in later answers as it is: answers repeat the same messages
// (every history page, every dialog's top message).
export function serializedObject(value) {
  return { _: SERIALIZED, bytes: serializeObject(value) };
}

function u32(value) {
  const b = Buffer.alloc(4);
  b.writeUInt32LE(value >>> 0);
  return b;
}

// Serializes an RPC answer: a TL object, a boolean (Bool), or an array (a vector of
// objects; `{ vector: 'long'|'int', items }` for vectors of numbers).
export function serializeAnswer(answer) {
  if (answer === true) return u32(CORE_IDS.boolTrue);
  if (answer === false) return u32(CORE_IDS.boolFalse);
  if (Array.isArray(answer)) {
    return Buffer.concat([u32(CORE_IDS.vector), u32(answer.length), ...answer.map(serializeObject)]);
  }
  if (answer && answer.vector) {
    const items = answer.items.map((item) => {
      const b = Buffer.alloc(answer.vector === 'int' ? 4 : 8);
      if (answer.vector === 'int') b.writeInt32LE(Number(item));
      else b.writeBigInt64LE(toBigInt(item));
      return b;
    });
    return Buffer.concat([u32(CORE_IDS.vector), u32(items.length), ...items]);
  }
  return serializeObject(answer);
}
