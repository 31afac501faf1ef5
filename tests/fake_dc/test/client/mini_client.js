// A minimal MTProto client for testing the fake data center only. It shares no TL code
// with the server: requests are written and answers read by @mtcute/tl's generated
// writer and reader; only the hash and AES helpers are common.
import crypto from 'node:crypto';
import net from 'node:net';
import { createRequire } from 'node:module';
import { gunzipSync } from 'node:zlib';
import { TlBinaryReader, TlBinaryWriter } from '@mtcute/tl-runtime';
import Long from 'long';
import {
  ctrStream,
  igeDecrypt,
  igeEncrypt,
  messageAesKeyIv,
  messageKey,
  rsaModulus,
  rsaRawEncrypt,
  sha1,
  sha256,
  tmpAesKeyIv,
  xorBytes,
} from '../../lib/crypto.js';
import { within } from '../../../support/test_budget.mjs';

const require = createRequire(import.meta.url);
const { __tlWriterMap: writerMap } = require('@mtcute/tl/binary/writer.js');
const { __tlReaderMap: readerMap } = require('@mtcute/tl/binary/reader.js');

const ID = { vector: 0x1cb5c415, boolTrue: 0x997275b5, boolFalse: 0xbc799737, gzip: 0x3072cfa1, container: 0x73f1f8dc, rpcResult: 0xf35c6d01, rpcError: 0x2144ca19 };

export const write = (obj) => Buffer.from(TlBinaryWriter.serializeObject(writerMap, obj));
export const longOf = (big) => Long.fromString(BigInt.asIntN(64, BigInt(big)).toString());

function readAnswer(bytes) {
  const id = bytes.readUInt32LE(0);
  if (id === ID.gzip) {
    const r = TlBinaryReader.manual(bytes, 4);
    return { gzipped: true, ...readAnswer(gunzipSync(Buffer.from(r.bytes()))) };
  }
  if (id === ID.boolTrue || id === ID.boolFalse) return { value: id === ID.boolTrue };
  const r = new TlBinaryReader(readerMap, bytes);
  if (id === ID.vector) return { value: r.vector() };
  return { value: r.object() };
}

// --- transport ----------------------------------------------------------------

const TAGS = { abridged: 0xefefefef, intermediate: 0xeeeeeeee, padded: 0xdddddddd };

export class ClientTransport {
  constructor(socket, { framing = 'intermediate', obfuscated = true, dcId = 2 }) {
    this.socket = socket;
    this.framing = framing;
    this.pending = Buffer.alloc(0);
    this.waiters = [];
    this.packets = [];
    this.closed = false;
    let header;
    if (obfuscated) {
      let init;
      do init = crypto.randomBytes(64);
      while (init[0] === 0xef || init.readUInt32LE(4) === 0 || [0xeeeeeeee, 0xdddddddd, 0x44414548, 0x54534f50, 0x20544547, 0x4954504f].includes(init.readUInt32LE(0)));
      init.writeUInt32LE(TAGS[framing], 56);
      init.writeInt16LE(dcId, 60);
      const reversed = Buffer.from(init.subarray(8, 56)).reverse();
      this.encrypt = ctrStream(init.subarray(8, 40), init.subarray(40, 56));
      this.decrypt = ctrStream(reversed.subarray(0, 32), reversed.subarray(32, 48));
      const encrypted = this.encrypt(init);
      header = Buffer.concat([init.subarray(0, 56), encrypted.subarray(56, 64)]);
    } else {
      header = framing === 'abridged' ? Buffer.from([0xef]) : Buffer.alloc(4, framing === 'padded' ? 0xdd : 0xee);
    }
    socket.write(header);
    socket.on('data', (data) => this.onData(data));
    socket.on('close', () => {
      this.closed = true;
      for (const w of this.waiters.splice(0)) w.reject(new Error('connection closed'));
    });
  }

  static connect(port, options = {}) {
    return within(new Promise((resolve, reject) => {
      const socket = net.connect(port, '127.0.0.1', () => resolve(new ClientTransport(socket, options)));
      socket.once('error', reject);
    }), `a connection to port ${port}`);
  }

  send(payload) {
    let header;
    let padding = Buffer.alloc(0);
    if (this.framing === 'abridged') {
      const words = payload.length / 4;
      header = words < 0x7f ? Buffer.from([words]) : Buffer.from([0x7f, words & 255, (words >> 8) & 255, (words >> 16) & 255]);
    } else {
      if (this.framing === 'padded') padding = crypto.randomBytes(crypto.randomInt(16));
      header = Buffer.alloc(4);
      header.writeUInt32LE(payload.length + padding.length);
    }
    const out = Buffer.concat([header, payload, padding]);
    this.socket.write(this.encrypt ? this.encrypt(out) : out);
  }

  onData(data) {
    this.pending = Buffer.concat([this.pending, this.decrypt ? this.decrypt(data) : data]);
    for (;;) {
      const p = this.pending;
      let header;
      let length;
      if (this.framing === 'abridged') {
        if (p.length < 1) break;
        if (p[0] < 0x7f) [header, length] = [1, p[0] * 4];
        else if (p.length >= 4) [header, length] = [4, (p[1] | (p[2] << 8) | (p[3] << 16)) * 4];
        else break;
      } else {
        if (p.length < 4) break;
        [header, length] = [4, p.readUInt32LE(0)];
      }
      if (p.length < header + length) break;
      let packet = Buffer.from(p.subarray(header, header + length));
      this.pending = p.subarray(header + length);
      if (this.framing === 'padded' && packet.length > 4) {
        packet = packet.readBigUInt64LE(0) === 0n ? packet.subarray(0, 20 + packet.readUInt32LE(16)) : packet.subarray(0, 24 + Math.floor((packet.length - 24) / 16) * 16);
      }
      const waiter = this.waiters.shift();
      if (waiter) waiter.resolve(packet);
      else this.packets.push(packet);
    }
  }

  // The next packet, waited for within the test entry's budget: a loaded machine only makes it
  // come later.
  receive() {
    if (this.packets.length) return Promise.resolve(this.packets.shift());
    if (this.closed) return Promise.reject(new Error('connection closed'));
    const next = new Promise((resolve, reject) => this.waiters.push({ resolve, reject }));
    return within(next, 'a packet from the fake data center');
  }

  close() {
    this.socket.destroy();
  }
}

// --- message IDs -----------------------------------------------------------------

export class ClientClock {
  constructor(offsetSeconds = 0) {
    this.last = 0n;
    this.offset = offsetSeconds;
  }
  next() {
    const now = Date.now() + this.offset * 1000;
    let id = ((BigInt(Math.floor(now / 1000)) << 32n) | BigInt(Math.floor(((now % 1000) * 2 ** 32) / 1000))) & ~3n;
    if (id <= this.last) id = this.last + 4n;
    this.last = id;
    return id;
  }
}

// --- key exchange ------------------------------------------------------------------

function factorize(pq) {
  if (pq % 2n === 0n) return [2n, pq / 2n];
  const gcd = (a, b) => { while (b) [a, b] = [b, a % b]; return a; };
  for (let c = 1n; ; c++) {
    let x = 2n;
    let y = 2n;
    let d = 1n;
    while (d === 1n) {
      x = (x * x + c) % pq;
      y = (y * y + c) % pq;
      y = (y * y + c) % pq;
      d = gcd(x > y ? x - y : y - x, pq);
    }
    if (d !== pq) return d < pq / d ? [d, pq / d] : [pq / d, d];
  }
}

const big = (buf) => BigInt('0x' + (Buffer.from(buf).toString('hex') || '0'));
function bytesOf(value) {
  let hex = value.toString(16);
  if (hex.length % 2) hex = '0' + hex;
  return Buffer.from(hex, 'hex');
}

function plain(clock, body) {
  const header = Buffer.alloc(20);
  header.writeBigInt64LE(clock.next(), 8);
  header.writeUInt32LE(body.length, 16);
  return Buffer.concat([header, body]);
}

export async function plainCall(transport, clock, request) {
  transport.send(plain(clock, write(request)));
  const packet = await transport.receive();
  if (packet.length === 4) throw new Error(`transport error ${packet.readInt32LE(0)}`);
  return new TlBinaryReader(readerMap, packet, 20).object();
}

export async function exchangeKey(transport, { dcId, rsaPublicKey }) {
  const clock = new ClientClock();
  const nonce = crypto.randomBytes(16);
  const resPq = await plainCall(transport, clock, { _: 'mt_req_pq_multi', nonce });
  if (!Buffer.from(resPq.nonce).equals(nonce)) throw new Error('resPQ nonce mismatch');
  const [p, q] = factorize(big(resPq.pq));
  const newNonce = crypto.randomBytes(32);
  const serverNonce = Buffer.from(resPq.serverNonce);
  const inner = write({ _: 'mt_p_q_inner_data_dc', pq: resPq.pq, p: bytesOf(p), q: bytesOf(q), nonce, serverNonce, newNonce, dc: dcId });

  const modulus = rsaModulus(rsaPublicKey);
  let keyAesEncrypted;
  do {
    const dataWithPadding = Buffer.concat([inner, crypto.randomBytes(192 - inner.length)]);
    const tempKey = crypto.randomBytes(32);
    const dataWithHash = Buffer.concat([Buffer.from(dataWithPadding).reverse(), sha256(tempKey, dataWithPadding)]);
    const aesEncrypted = igeEncrypt(dataWithHash, tempKey, Buffer.alloc(32));
    keyAesEncrypted = Buffer.concat([xorBytes(tempKey, sha256(aesEncrypted)), aesEncrypted]);
  } while (big(keyAesEncrypted) >= modulus);

  const dhParams = await plainCall(transport, clock, {
    _: 'mt_req_DH_params',
    nonce,
    serverNonce,
    p: bytesOf(p),
    q: bytesOf(q),
    publicKeyFingerprint: resPq.serverPublicKeyFingerprints[0],
    encryptedData: rsaRawEncrypt(rsaPublicKey, keyAesEncrypted),
  });
  if (dhParams._ !== 'mt_server_DH_params_ok') throw new Error(`unexpected ${dhParams._}`);
  const { key: tmpKey, iv: tmpIv } = tmpAesKeyIv(newNonce, serverNonce);
  const answerWithHash = igeDecrypt(Buffer.from(dhParams.encryptedAnswer), tmpKey, tmpIv);
  const reader = new TlBinaryReader(readerMap, answerWithHash, 20);
  const dhInner = reader.object();
  if (!sha1(answerWithHash.subarray(20, reader.pos)).equals(answerWithHash.subarray(0, 20))) throw new Error('server DH answer hash mismatch');

  const dh = crypto.createDiffieHellman(Buffer.from(dhInner.dhPrime), Buffer.from([dhInner.g]));
  const gB = dh.generateKeys();
  const authKey = Buffer.alloc(256);
  const secret = dh.computeSecret(Buffer.from(dhInner.gA));
  secret.copy(authKey, 256 - secret.length);
  const clientInner = write({ _: 'mt_client_DH_inner_data', nonce, serverNonce, retryId: Long.ZERO, gB });
  let data = Buffer.concat([sha1(clientInner), clientInner]);
  data = Buffer.concat([data, crypto.randomBytes((16 - (data.length % 16)) % 16)]);
  const result = await plainCall(transport, clock, { _: 'mt_set_client_DH_params', nonce, serverNonce, encryptedData: igeEncrypt(data, tmpKey, tmpIv) });
  if (result._ !== 'mt_dh_gen_ok') throw new Error(`unexpected ${result._}`);
  const expected = sha1(newNonce, Buffer.from([1]), sha1(authKey).subarray(0, 8)).subarray(4, 20);
  if (!Buffer.from(result.newNonceHash1).equals(expected)) throw new Error('new_nonce_hash1 mismatch');
  return { authKey, salt: xorBytes(newNonce.subarray(0, 8), serverNonce.subarray(0, 8)).readBigInt64LE(0), dhPrime: Buffer.from(dhInner.dhPrime), g: dhInner.g };
}

// --- encrypted session ---------------------------------------------------------------

const UPDATES_CONSTRUCTORS = new Set(['updatesTooLong', 'updateShortMessage', 'updateShortChatMessage', 'updateShort', 'updatesCombined', 'updates', 'updateShortSentMessage']);

export class RpcFailure extends Error {
  constructor(code, message) {
    super(`${code} ${message}`);
    this.code = code;
    this.rpcMessage = message;
  }
}

export class EncryptedSession {
  constructor(transport, authKey, { salt = 0n, clockOffset = 0 } = {}) {
    this.transport = transport;
    this.authKey = authKey;
    this.authKeyId = sha1(authKey).subarray(12, 20);
    this.salt = salt;
    this.sessionId = crypto.randomBytes(8).readBigInt64LE(0);
    this.clock = new ClientClock(clockOffset);
    this.contentSent = 0;
    this.pending = new Map();
    this.sentBodies = new Map();
    this.received = [];
    this.updates = [];
    this.updateWaiters = [];
    this.loop = this.readLoop();
  }

  seqNo(contentRelated) {
    return contentRelated ? this.contentSent++ * 2 + 1 : this.contentSent * 2;
  }

  encrypt(msgId, seqNo, body) {
    const header = Buffer.alloc(32);
    header.writeBigInt64LE(this.salt, 0);
    header.writeBigInt64LE(this.sessionId, 8);
    header.writeBigInt64LE(msgId, 16);
    header.writeInt32LE(seqNo, 24);
    header.writeUInt32LE(body.length, 28);
    const padLength = 12 + ((16 - ((32 + body.length + 12) % 16)) % 16);
    const plainText = Buffer.concat([header, body, crypto.randomBytes(padLength)]);
    const msgKey = messageKey(this.authKey, plainText, 0);
    const { key, iv } = messageAesKeyIv(this.authKey, msgKey, 0);
    return Buffer.concat([this.authKeyId, msgKey, igeEncrypt(plainText, key, iv)]);
  }

  // Sends bodies, in a container when there are several; returns their msg_ids.
  // `resend` gives msg_id and seqno of an earlier message to send it again as it was.
  sendBodies(bodies, { contentRelated = true, seqNoOverride, resend } = {}) {
    const messages = bodies.map((body) => ({ msgId: resend?.msgId ?? this.clock.next(), seqNo: resend?.seqNo ?? seqNoOverride ?? this.seqNo(contentRelated), body }));
    for (const m of messages) this.sentBodies.set(m.msgId, m);
    if (messages.length === 1) {
      this.transport.send(this.encrypt(messages[0].msgId, messages[0].seqNo, messages[0].body));
    } else {
      const parts = [Buffer.alloc(8)];
      parts[0].writeUInt32LE(ID.container, 0);
      parts[0].writeUInt32LE(messages.length, 4);
      for (const m of messages) {
        const h = Buffer.alloc(16);
        h.writeBigInt64LE(m.msgId, 0);
        h.writeInt32LE(m.seqNo, 8);
        h.writeInt32LE(m.body.length, 12);
        parts.push(h, m.body);
      }
      this.transport.send(this.encrypt(this.clock.next(), this.seqNo(false), Buffer.concat(parts)));
    }
    return messages.map((m) => m.msgId);
  }

  expect(msgId) {
    return new Promise((resolve, reject) => this.pending.set(msgId, { resolve, reject }));
  }

  invoke(request) {
    return this.invokeMany([request])[0];
  }

  invokeMany(requests) {
    const ids = this.sendBodies(requests.map(write));
    return ids.map((id) => this.expect(id));
  }

  async readLoop() {
    for (;;) {
      let packet;
      try {
        packet = await this.transport.receive();
      } catch (err) {
        for (const p of this.pending.values()) p.reject(err);
        this.pending.clear();
        return;
      }
      if (packet.length === 4) {
        const err = new Error(`transport error ${packet.readInt32LE(0)}`);
        for (const p of this.pending.values()) p.reject(err);
        this.pending.clear();
        continue;
      }
      const msgKey = packet.subarray(8, 24);
      const { key, iv } = messageAesKeyIv(this.authKey, msgKey, 8);
      const plainText = igeDecrypt(packet.subarray(24), key, iv);
      if (!messageKey(this.authKey, plainText, 8).equals(msgKey)) throw new Error('server msg_key mismatch');
      if (plainText.readBigInt64LE(8) !== this.sessionId) throw new Error('server used another session');
      const msgId = plainText.readBigInt64LE(16);
      const seqNo = plainText.readInt32LE(24);
      const length = plainText.readUInt32LE(28);
      this.onMessage(msgId, seqNo, plainText.subarray(32, 32 + length), false);
    }
  }

  onMessage(msgId, seqNo, body, inContainer) {
    const id = body.readUInt32LE(0);
    this.received.push({ msgId, seqNo, id, inContainer, body });
    if (id === ID.container) {
      const r = TlBinaryReader.manual(body, 4);
      const count = r.uint();
      for (let i = 0; i < count; i++) {
        const innerId = BigInt(r.long().toString());
        const innerSeq = r.int();
        const len = r.int();
        this.onMessage(innerId, innerSeq, Buffer.from(r.raw(len)), true);
      }
      return;
    }
    if (id === ID.rpcResult) {
      const reqMsgId = body.readBigInt64LE(4);
      const waiter = this.pending.get(reqMsgId);
      this.pending.delete(reqMsgId);
      const answer = body.subarray(12);
      if (answer.readUInt32LE(0) === ID.rpcError) {
        const err = new TlBinaryReader(readerMap, answer).object();
        waiter?.reject(new RpcFailure(err.errorCode, err.errorMessage));
      } else {
        waiter?.resolve(readAnswer(answer));
      }
      return;
    }
    const obj = new TlBinaryReader(readerMap, body).object();
    switch (obj._) {
      case 'mt_bad_server_salt': {
        this.salt = BigInt(obj.newServerSalt.toString());
        const badId = BigInt(obj.badMsgId.toString());
        const waiter = this.pending.get(badId);
        this.pending.delete(badId);
        const [newId] = this.sendBodies([this.sentBodies.get(badId).body]);
        if (waiter) this.pending.set(newId, waiter);
        return;
      }
      case 'mt_new_session_created':
        this.salt = BigInt(obj.serverSalt.toString());
        return;
      case 'mt_pong': {
        const waiter = this.pending.get(BigInt(obj.msgId.toString()));
        this.pending.delete(BigInt(obj.msgId.toString()));
        waiter?.resolve({ value: obj });
        return;
      }
      case 'mt_bad_msg_notification': {
        const badId = BigInt(obj.badMsgId.toString());
        const waiter = this.pending.get(badId);
        this.pending.delete(badId);
        waiter?.reject(Object.assign(new Error(`bad_msg_notification ${obj.errorCode}`), { badMsgCode: obj.errorCode }));
        return;
      }
      default:
        if (UPDATES_CONSTRUCTORS.has(obj._)) {
          const waiter = this.updateWaiters.shift();
          if (waiter) waiter(obj);
          else this.updates.push(obj);
        }
    }
  }

  // The next Updates object the server pushes, waited for within the test entry's budget; or,
  // given `quietMs` to show that none comes, null when none has come by then.
  async nextUpdate(quietMs) {
    if (this.updates.length) return this.updates.shift();
    let waiter;
    const pushed = new Promise((resolve) => {
      waiter = resolve;
      this.updateWaiters.push(waiter);
    });
    let timer;
    const quiet = new Promise((resolve) => {
      if (quietMs !== undefined) timer = setTimeout(() => resolve(null), quietMs);
    });
    try {
      return await within(Promise.race([pushed, quiet]), 'an update from the fake data center');
    } finally {
      clearTimeout(timer);
      const at = this.updateWaiters.indexOf(waiter);
      if (at !== -1) this.updateWaiters.splice(at, 1);
    }
  }

  close() {
    this.transport.close();
  }
}

// The usual first request of a connection.
export function withLayer(query, { apiId = 12345, deviceModel = 'test client', appVersion = '0.0.1' } = {}) {
  return {
    _: 'invokeWithLayer',
    layer: 223,
    query: { _: 'initConnection', apiId, deviceModel, systemVersion: 'Linux', appVersion, systemLangCode: 'en', langPack: '', langCode: 'en', query },
  };
}
