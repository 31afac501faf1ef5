// MTProto 2.0 envelopes: plain messages of the key exchange and encrypted messages
// (auth_key_id, msg_key, AES-256-IGE over salt, session, msg_id, seqno, length, body, padding).
import { authKeyId, igeDecrypt, igeEncrypt, messageAesKeyIv, messageKey, randomBytes } from './crypto.js';

export class EnvelopeError extends Error {}

export function parsePlain(packet) {
  if (packet.length < 20) throw new EnvelopeError('plain message too short');
  const length = packet.readUInt32LE(16);
  if (length > packet.length - 20) throw new EnvelopeError('plain message length exceeds the packet');
  return { msgId: packet.readBigInt64LE(8), body: packet.subarray(20, 20 + length) };
}

export function buildPlain(msgId, body) {
  const header = Buffer.alloc(20);
  header.writeBigInt64LE(msgId, 8);
  header.writeUInt32LE(body.length, 16);
  return Buffer.concat([header, body]);
}

// Decrypts a client message (x = 0); checks msg_key, length and padding.
export function decryptFromClient(authKey, packet) {
  if (packet.length < 24 + 32 || (packet.length - 24) % 16 !== 0) throw new EnvelopeError('encrypted message has a bad size');
  const msgKey = packet.subarray(8, 24);
  const { key, iv } = messageAesKeyIv(authKey, msgKey, 0);
  const plain = igeDecrypt(packet.subarray(24), key, iv);
  if (!messageKey(authKey, plain, 0).equals(msgKey)) throw new EnvelopeError('msg_key does not match the decrypted data');
  const length = plain.readUInt32LE(28);
  const padding = plain.length - 32 - length;
  if (length % 4 !== 0 || padding < 12 || padding > 1024) throw new EnvelopeError(`bad message length ${length} (padding ${padding})`);
  return {
    salt: plain.readBigInt64LE(0),
    sessionId: plain.readBigInt64LE(8),
    msgId: plain.readBigInt64LE(16),
    seqNo: plain.readInt32LE(24),
    body: plain.subarray(32, 32 + length),
  };
}

// Encrypts a server message (x = 8) with 12 to 27 random padding bytes.
export function encryptToClient(authKey, { salt, sessionId, msgId, seqNo, body }) {
  const header = Buffer.alloc(32);
  header.writeBigInt64LE(salt, 0);
  header.writeBigInt64LE(sessionId, 8);
  header.writeBigInt64LE(msgId, 16);
  header.writeInt32LE(seqNo, 24);
  header.writeUInt32LE(body.length, 28);
  const unpadded = 32 + body.length;
  const padding = 12 + ((16 - ((unpadded + 12) % 16)) % 16);
  const plain = Buffer.concat([header, body, randomBytes(padding)]);
  const msgKey = messageKey(authKey, plain, 8);
  const { key, iv } = messageAesKeyIv(authKey, msgKey, 8);
  return Buffer.concat([authKeyId(authKey), msgKey, igeEncrypt(plain, key, iv)]);
}
