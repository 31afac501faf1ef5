// A strict, schema-driven TL reader of our own (independent of any client codec).
// Objects come out as `{ _: name, camelCaseField: value }`: int and int53 as Number,
// long as BigInt, int128/int256/bytes as Buffer, string as text, Bool and flag
// `true` fields as booleans, vectors as arrays. Every read is bounds-checked, and a
// boxed value must carry a constructor of the type the schema expects there.
import { gunzipSync } from 'node:zlib';
import { CORE_IDS, schema } from './tl_schema.js';

const MAX_DEPTH = 64;
const MAX_INFLATED = 64 * 1024 * 1024;

export class TlDecodeError extends Error {}

export class TlReader {
  constructor(buffer, offset = 0) {
    this.buf = buffer;
    this.pos = offset;
  }

  need(n) {
    if (n < 0 || this.pos + n > this.buf.length) {
      throw new TlDecodeError(`TL data ends early at byte ${this.pos} (needs ${n} more)`);
    }
  }
  int() {
    this.need(4);
    const v = this.buf.readInt32LE(this.pos);
    this.pos += 4;
    return v;
  }
  uint() {
    this.need(4);
    const v = this.buf.readUInt32LE(this.pos);
    this.pos += 4;
    return v;
  }
  long() {
    this.need(8);
    const v = this.buf.readBigInt64LE(this.pos);
    this.pos += 8;
    return v;
  }
  double() {
    this.need(8);
    const v = this.buf.readDoubleLE(this.pos);
    this.pos += 8;
    return v;
  }
  raw(n) {
    this.need(n);
    const v = Buffer.from(this.buf.subarray(this.pos, this.pos + n));
    this.pos += n;
    return v;
  }
  bytes() {
    this.need(1);
    let length = this.buf[this.pos];
    let header = 1;
    if (length === 254) {
      this.need(4);
      length = this.buf[this.pos + 1] | (this.buf[this.pos + 2] << 8) | (this.buf[this.pos + 3] << 16);
      header = 4;
    } else if (length === 255) {
      throw new TlDecodeError('TL bytes with length marker 255');
    }
    this.pos += header;
    const value = this.raw(length);
    const pad = (4 - ((header + length) % 4)) % 4;
    this.need(pad);
    this.pos += pad;
    return value;
  }
  get remaining() {
    return this.buf.length - this.pos;
  }
}

export function inflate(data) {
  return gunzipSync(data, { maxOutputLength: MAX_INFLATED });
}

// Reads one boxed object. `expectedType` is a schema type name, '!X' for any
// request, or null for anything known.
export function readObject(reader, expectedType = null, depth = 0) {
  if (depth > MAX_DEPTH) throw new TlDecodeError('TL nesting too deep');
  const id = reader.uint();
  if (id === CORE_IDS.gzipPacked) {
    const inner = new TlReader(inflate(reader.bytes()));
    const value = readObject(inner, expectedType, depth + 1);
    if (inner.remaining !== 0) throw new TlDecodeError('trailing bytes inside gzip_packed');
    return value;
  }
  const entry = schema().byId.get(id);
  if (!entry) throw new TlDecodeError(`unknown constructor 0x${id.toString(16).padStart(8, '0')}`);
  if (expectedType === '!X') {
    if (entry.kind !== 'method') throw new TlDecodeError(`${entry.name} is not a request`);
  } else if (expectedType && (entry.kind !== 'class' || entry.type !== expectedType)) {
    throw new TlDecodeError(`${entry.name} where ${expectedType} was expected`);
  }
  return readFields(reader, entry, depth);
}

export function readFields(reader, entry, depth) {
  const obj = { _: entry.name };
  const flags = {};
  for (const arg of entry.arguments) {
    if (arg.type === '#') {
      flags[arg.name] = reader.uint();
      continue;
    }
    if (arg.predicate) {
      const set = (flags[arg.predicate.field] >>> arg.predicate.bit) & 1;
      if (arg.type === 'true') {
        obj[arg.key] = Boolean(set);
        continue;
      }
      if (!set) continue;
    }
    obj[arg.key] = readValue(reader, arg.type, arg.typeModifiers ?? {}, depth + 1);
  }
  return obj;
}

function readValue(reader, type, modifiers, depth) {
  if (modifiers.isVector || modifiers.isBareVector) {
    if (!modifiers.isBareVector) {
      const id = reader.uint();
      if (id !== CORE_IDS.vector) throw new TlDecodeError(`vector expected, got 0x${id.toString(16)}`);
    }
    const count = reader.int();
    if (count < 0 || count > reader.remaining) throw new TlDecodeError(`bad vector length ${count}`);
    const items = [];
    const itemModifiers = modifiers.isBareType ? { isBareType: true } : {};
    for (let i = 0; i < count; i++) items.push(readValue(reader, type, itemModifiers, depth + 1));
    return items;
  }
  switch (type) {
    case 'int':
      return reader.int();
    case 'long':
      return reader.long();
    case 'int53': {
      const v = reader.long();
      if (v > BigInt(Number.MAX_SAFE_INTEGER) || v < BigInt(Number.MIN_SAFE_INTEGER)) {
        throw new TlDecodeError(`int53 value ${v} out of range`);
      }
      return Number(v);
    }
    case 'double':
      return reader.double();
    case 'int128':
      return reader.raw(16);
    case 'int256':
      return reader.raw(32);
    case 'bytes':
      return reader.bytes();
    case 'string':
      return reader.bytes().toString('utf8');
    case 'Bool': {
      const id = reader.uint();
      if (id === CORE_IDS.boolTrue) return true;
      if (id === CORE_IDS.boolFalse) return false;
      throw new TlDecodeError(`Bool expected, got 0x${id.toString(16)}`);
    }
    case '!X':
      return readObject(reader, '!X', depth);
    case 'X':
    case 'Object':
      return readObject(reader, null, depth);
    default:
      if (modifiers.isBareType || /^[a-z]/.test(type.split('.').pop())) {
        return readFields(reader, schema().entry(type), depth);
      }
      return readObject(reader, type, depth);
  }
}

// Decodes one whole request body: it must use up every byte.
export function decodeRequest(body) {
  const reader = new TlReader(body);
  const value = readObject(reader, null);
  if (reader.remaining !== 0) throw new TlDecodeError(`${reader.remaining} trailing bytes after ${value._}`);
  return value;
}

// Unwraps generic wrappers (invokeWithLayer, initConnection, invokeWithoutUpdates,
// ...): every request whose schema has a `!X` argument. Returns the innermost request
// and the wrappers from the outside in, each without its query.
export function unwrapRequest(request) {
  const wrappers = [];
  let current = request;
  for (;;) {
    const entry = schema().byName.get(current._);
    const queryArg = entry?.arguments.find((arg) => arg.type === '!X');
    if (!queryArg) return { request: current, wrappers };
    const { [queryArg.key]: inner, ...rest } = current;
    wrappers.push(rest);
    current = inner;
  }
}
