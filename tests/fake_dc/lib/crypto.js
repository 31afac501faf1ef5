// Cryptographic building blocks of the fake data center: AES-256-IGE and -CTR,
// hashes, the MTProto 2.0 message keys, RSA without padding and Telegram's DH group.
import crypto from 'node:crypto';

export const sha1 = (...parts) => crypto.createHash('sha1').update(Buffer.concat(parts)).digest();
export const sha256 = (...parts) =>
  crypto.createHash('sha256').update(Buffer.concat(parts)).digest();
export const randomBytes = (n) => crypto.randomBytes(n);

function xor16(a, b) {
  const out = Buffer.alloc(16);
  for (let i = 0; i < 16; i++) out[i] = a[i] ^ b[i];
  return out;
}

export function xorBytes(a, b) {
  const out = Buffer.alloc(a.length);
  for (let i = 0; i < a.length; i++) out[i] = a[i] ^ b[i];
  return out;
}

// IGE is not offered by OpenSSL through Node. With iv = c_0 || p_0, IGE encryption is
// c_i = E(p_i ^ c_{i-1}) ^ p_{i-1}. Writing y_i = c_i ^ p_{i-1} gives
// y_i = E((p_i ^ p_{i-2}) ^ y_{i-1}) with p_{-1} = 0 and y_0 = c_0: plain CBC over the
// precomputed blocks p_i ^ p_{i-2}, so large answers are encrypted at native speed.
export function igeEncrypt(data, key, iv) {
  if (data.length % 16 !== 0) throw new Error('AES-IGE data must be a multiple of 16 bytes');
  const n = data.length;
  // Word-wise XOR over aligned copies: prev holds p_{i-2} (and p_{i-1} at offset 16).
  const prev = new Uint8Array(n + 32);
  prev.set(iv.subarray(16, 32), 16);
  prev.set(data, 32);
  const plain = new Uint8Array(n);
  plain.set(data);
  const prevWords = new Int32Array(prev.buffer);
  const mixed = new Int32Array(plain.buffer);
  for (let i = 0; i < mixed.length; i++) mixed[i] ^= prevWords[i];
  const cbc = crypto.createCipheriv('aes-256-cbc', key, iv.subarray(0, 16));
  cbc.setAutoPadding(false);
  const y = Buffer.concat([cbc.update(plain), cbc.final()]);
  const out = new Uint8Array(n);
  out.set(y);
  const outWords = new Int32Array(out.buffer);
  for (let i = 0; i < outWords.length; i++) outWords[i] ^= prevWords[i + 4];
  return Buffer.from(out.buffer);
}

// Decryption chains the inverse cipher's output into its next input, which no OpenSSL
// mode does, so it goes block by block over single-block ECB:
// p_i = D(c_i ^ p_{i-1}) ^ c_{i-1}.
export function igeDecrypt(data, key, iv) {
  if (data.length % 16 !== 0) throw new Error('AES-IGE data must be a multiple of 16 bytes');
  const decipher = crypto.createDecipheriv('aes-256-ecb', key, null);
  decipher.setAutoPadding(false);
  let prevCipher = iv.subarray(0, 16);
  let prevPlain = iv.subarray(16, 32);
  const out = Buffer.alloc(data.length);
  for (let off = 0; off < data.length; off += 16) {
    const block = data.subarray(off, off + 16);
    const p = xor16(decipher.update(xor16(block, prevPlain)), prevCipher);
    p.copy(out, off);
    prevCipher = block;
    prevPlain = p;
  }
  return out;
}

// A running AES-256-CTR keystream (the obfuscated transport keeps one per direction).
export function ctrStream(key, iv) {
  const cipher = crypto.createCipheriv('aes-256-ctr', key, iv);
  return (data) => cipher.update(data);
}

// MTProto 2.0: x = 0 for messages from the client, 8 for messages from the server.
export function messageKey(authKey, plaintext, x) {
  return sha256(authKey.subarray(88 + x, 88 + x + 32), plaintext).subarray(8, 24);
}

export function messageAesKeyIv(authKey, msgKey, x) {
  const a = sha256(msgKey, authKey.subarray(x, x + 36));
  const b = sha256(authKey.subarray(40 + x, 40 + x + 36), msgKey);
  const key = Buffer.concat([a.subarray(0, 8), b.subarray(8, 24), a.subarray(24, 32)]);
  const iv = Buffer.concat([b.subarray(0, 8), a.subarray(8, 24), b.subarray(24, 32)]);
  return { key, iv };
}

export const authKeyId = (authKey) => sha1(authKey).subarray(12, 20);

// The temporary AES key and IV of the key exchange, derived from the two nonces.
export function tmpAesKeyIv(newNonce, serverNonce) {
  const a = sha1(newNonce, serverNonce);
  const b = sha1(serverNonce, newNonce);
  const c = sha1(newNonce, newNonce);
  return {
    key: Buffer.concat([a, b.subarray(0, 12)]),
    iv: Buffer.concat([b.subarray(12, 20), c, newNonce.subarray(0, 4)]),
  };
}

export const bigFromBytes = (buf) => (buf.length ? BigInt('0x' + buf.toString('hex')) : 0n);

export function bytesFromBig(value, length) {
  let hex = value.toString(16);
  if (hex.length % 2) hex = '0' + hex;
  const raw = Buffer.from(hex, 'hex');
  if (length === undefined) return raw;
  if (raw.length > length) throw new Error('number does not fit');
  return Buffer.concat([Buffer.alloc(length - raw.length), raw]);
}

// Telegram's well-known 2048-bit safe prime; with g = 3 it is what real servers send.
export const DH_PRIME = Buffer.from(
  'c71caeb9c6b1c9048e6c522f70f13f73980d40238e3e21c14934d037563d930f' +
    '48198a0aa7c14058229493d22530f4dbfa336f6e0ac925139543aed44cce7c37' +
    '20fd51f69458705ac68cd4fe6b6b13abdc9746512969328454f18faf8c595f64' +
    '2477fe96bb2a941d5bcd1d4ac8cc49880708fa9b378e3c4f3a9060bee67cf9a4' +
    'a4a695811051907e162753b56b0f6b410dba74d8a84b2a14b3144e0ef1284754' +
    'fd17ed950d5965b4b9dd46582db1178d169c6bc465b0d6ff9ca3928fef5b9ae4' +
    'e418fc15e83ebea0f87fa9ff5eed70050ded2849f47bf959d956850ce929851f' +
    '0d8115f635b105ee2e4e15d04b2454bf6f4fadf034b10403119cd8e3b92fcc5b',
  'hex',
);
export const DH_G = 3;

export function modPow(base, exp, mod) {
  let result = 1n;
  base %= mod;
  while (exp > 0n) {
    if (exp & 1n) result = (result * base) % mod;
    base = (base * base) % mod;
    exp >>= 1n;
  }
  return result;
}

// Serialized TL `bytes`, needed for the key fingerprint.
function tlBytes(buf) {
  const header = buf.length <= 253 ? Buffer.from([buf.length]) : Buffer.from([254, buf.length & 255, (buf.length >> 8) & 255, (buf.length >> 16) & 255]);
  const total = header.length + buf.length;
  return Buffer.concat([header, buf, Buffer.alloc((4 - (total % 4)) % 4)]);
}

// The fingerprint is the lower 64 bits of SHA1 over the TL-serialized modulus and exponent.
export function rsaFingerprint(publicKey) {
  const jwk = (publicKey instanceof crypto.KeyObject ? publicKey : crypto.createPublicKey(publicKey)).export({ format: 'jwk' });
  const n = Buffer.from(jwk.n, 'base64url');
  const e = Buffer.from(jwk.e, 'base64url');
  return sha1(tlBytes(n), tlBytes(e)).readBigInt64LE(12);
}

// Raw RSA (no padding): the key exchange brings its own RSA_PAD scheme.
export const rsaRawDecrypt = (privateKey, data) =>
  crypto.privateDecrypt({ key: privateKey, padding: crypto.constants.RSA_NO_PADDING }, data);
export const rsaRawEncrypt = (publicKey, data) =>
  crypto.publicEncrypt({ key: publicKey, padding: crypto.constants.RSA_NO_PADDING }, data);

export function rsaModulus(key) {
  const jwk = (key instanceof crypto.KeyObject ? key : crypto.createPublicKey(key)).export({ format: 'jwk' });
  return bigFromBytes(Buffer.from(jwk.n, 'base64url'));
}
