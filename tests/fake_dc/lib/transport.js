// Server side of the TCP transports: abridged, intermediate and padded intermediate
// framing, detected from the first bytes, each plain or inside the obfuscated form
// (a 64-byte random header, then AES-256-CTR over the whole stream in both directions).
import { ctrStream, randomBytes } from './crypto.js';

const MAX_PACKET = 16 * 1024 * 1024;

const TAGS = new Map([
  [0xefefefef, 'abridged'],
  [0xeeeeeeee, 'intermediate'],
  [0xdddddddd, 'padded'],
]);

export class TransportError extends Error {}

export class ServerTransport {
  constructor() {
    this.pending = Buffer.alloc(0);
    this.framing = null;
    this.obfuscated = false;
    this.dcInHeader = null;
    this.decrypt = null;
    this.encrypt = null;
  }

  // Feeds received bytes; returns the complete packets (payloads) now available.
  push(data) {
    if (this.decrypt) data = this.decrypt(data);
    this.pending = Buffer.concat([this.pending, data]);
    const packets = [];
    if (!this.framing && !this.detect()) return packets;
    for (;;) {
      const packet = this.nextPacket();
      if (!packet) return packets;
      packets.push(packet);
    }
  }

  detect() {
    const p = this.pending;
    if (p.length >= 1 && p[0] === 0xef) {
      this.framing = 'abridged';
      this.pending = p.subarray(1);
      return true;
    }
    if (p.length < 4) return false;
    const head = p.readUInt32LE(0);
    if (head === 0xeeeeeeee || head === 0xdddddddd) {
      this.framing = TAGS.get(head);
      this.pending = p.subarray(4);
      return true;
    }
    if (p.length < 64) return false;
    const header = p.subarray(0, 64);
    const reversed = Buffer.from(header.subarray(8, 56)).reverse();
    const decrypt = ctrStream(header.subarray(8, 40), header.subarray(40, 56));
    const plainHeader = decrypt(header);
    const framing = TAGS.get(plainHeader.readUInt32LE(56));
    if (!framing) throw new TransportError('unknown transport: no known protocol tag in the first bytes');
    this.framing = framing;
    this.obfuscated = true;
    this.dcInHeader = plainHeader.readInt16LE(60);
    this.decrypt = decrypt;
    this.encrypt = ctrStream(reversed.subarray(0, 32), reversed.subarray(32, 48));
    this.pending = decrypt(p.subarray(64));
    return true;
  }

  nextPacket() {
    const p = this.pending;
    let header;
    let length;
    if (this.framing === 'abridged') {
      if (p.length < 1) return null;
      const first = p[0] & 0x7f;
      if (first < 0x7f) {
        header = 1;
        length = first * 4;
      } else {
        if (p.length < 4) return null;
        header = 4;
        length = (p[1] | (p[2] << 8) | (p[3] << 16)) * 4;
      }
    } else {
      if (p.length < 4) return null;
      header = 4;
      length = p.readUInt32LE(0) & 0x7fffffff;
    }
    if (length > MAX_PACKET) throw new TransportError(`packet of ${length} bytes is too large`);
    if (p.length < header + length) return null;
    const packet = Buffer.from(p.subarray(header, header + length));
    this.pending = p.subarray(header + length);
    return packet;
  }

  // Frames (and, when obfuscated, encrypts) one payload for sending.
  frame(payload) {
    let header;
    let padding = Buffer.alloc(0);
    if (this.framing === 'abridged') {
      const words = payload.length / 4;
      header = words < 0x7f ? Buffer.from([words]) : Buffer.from([0x7f, words & 255, (words >> 8) & 255, (words >> 16) & 255]);
    } else {
      if (this.framing === 'padded') padding = randomBytes(randomBytes(1)[0] % 16);
      header = Buffer.alloc(4);
      header.writeUInt32LE(payload.length + padding.length);
    }
    const out = Buffer.concat([header, payload, padding]);
    return this.encrypt ? this.encrypt(out) : out;
  }
}

// Padded intermediate adds up to 15 random bytes; MTProto messages tell their own size,
// so the padding is cut off here. Plain messages carry their length; encrypted ones are
// 24 header bytes plus whole AES blocks.
export function stripPadding(packet) {
  if (packet.length < 8) return packet;
  if (packet.readBigUInt64LE(0) === 0n) {
    if (packet.length < 20) return packet;
    return packet.subarray(0, Math.min(packet.length, 20 + packet.readUInt32LE(16)));
  }
  return packet.subarray(0, 24 + Math.floor((packet.length - 24) / 16) * 16);
}
