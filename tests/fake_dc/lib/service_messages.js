// Hand-written MTProto core constructors (absent from both schema files): rpc_result,
// msg_container and gzip_packed, plus which messages need an odd (content-related) seqno.
import { gzipSync } from 'node:zlib';
import { CORE_IDS } from './tl_schema.js';
import { TlReader, TlDecodeError } from './tl_decoder.js';

function u32(value) {
  const b = Buffer.alloc(4);
  b.writeUInt32LE(value >>> 0);
  return b;
}

function tlBytes(buf) {
  const header = buf.length <= 253 ? Buffer.from([buf.length]) : Buffer.from([254, buf.length & 255, (buf.length >> 8) & 255, (buf.length >> 16) & 255]);
  const total = header.length + buf.length;
  return Buffer.concat([header, buf, Buffer.alloc((4 - (total % 4)) % 4)]);
}

export function rpcResult(reqMsgId, answerBytes) {
  const id = Buffer.alloc(8);
  id.writeBigInt64LE(reqMsgId);
  return Buffer.concat([u32(CORE_IDS.rpcResult), id, answerBytes]);
}

export function gzipPacked(bytes) {
  return Buffer.concat([u32(CORE_IDS.gzipPacked), tlBytes(gzipSync(bytes))]);
}

export function msgContainer(messages) {
  const parts = [u32(CORE_IDS.msgContainer), u32(messages.length)];
  for (const m of messages) {
    const header = Buffer.alloc(16);
    header.writeBigInt64LE(m.msgId, 0);
    header.writeInt32LE(m.seqNo, 8);
    header.writeInt32LE(m.body.length, 12);
    parts.push(header, m.body);
  }
  return Buffer.concat(parts);
}

export function parseContainer(body) {
  const reader = new TlReader(body, 4);
  const count = reader.int();
  if (count < 0 || count > 1024) throw new TlDecodeError(`container of ${count} messages`);
  const messages = [];
  for (let i = 0; i < count; i++) {
    const msgId = reader.long();
    const seqNo = reader.int();
    const length = reader.int();
    if (length < 0 || length % 4 !== 0) throw new TlDecodeError(`container message of ${length} bytes`);
    messages.push({ msgId, seqNo, body: reader.raw(length) });
  }
  if (reader.remaining !== 0) throw new TlDecodeError('trailing bytes after container');
  return messages;
}

export const constructorOf = (body) => (body.length >= 4 ? body.readUInt32LE(0) : 0);

const NOT_CONTENT_RELATED = new Set([CORE_IDS.msgContainer, 0x62d6b459 /* msgs_ack */, 0x9299359f /* http_wait */]);

export const isContentRelated = (body) => !NOT_CONTENT_RELATED.has(constructorOf(body));
