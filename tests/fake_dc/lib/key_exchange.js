// Server side of the authorization key exchange: req_pq_multi → resPQ,
// req_DH_params (RSA_PAD with the test key) → server_DH_params_ok,
// set_client_DH_params → dh_gen_ok. One instance per connection.
import crypto from 'node:crypto';
import {
  DH_G,
  DH_PRIME,
  authKeyId,
  bigFromBytes,
  bytesFromBig,
  igeDecrypt,
  igeEncrypt,
  randomBytes,
  rsaRawDecrypt,
  sha1,
  sha256,
  tmpAesKeyIv,
  xorBytes,
} from './crypto.js';
import { TlReader, readObject } from './tl_decoder.js';
import { serializeObject as serialize } from './tl_encoder.js';

export class KeyExchangeError extends Error {}

function fail(message) {
  throw new KeyExchangeError(message);
}

function randomPrime(bits) {
  return crypto.generatePrimeSync(bits, { bigint: true });
}

function padTo16(data) {
  return Buffer.concat([data, randomBytes((16 - (data.length % 16)) % 16)]);
}

// Building a DH object checks the prime, which takes a noticeable time; one object
// serves every exchange, loaded with the exchange's own private value before each use.
let sharedGroup = null;
function dhGroup(privateKey) {
  if (!sharedGroup) sharedGroup = crypto.createDiffieHellman(DH_PRIME, Buffer.from([DH_G]));
  sharedGroup.setPrivateKey(privateKey);
  sharedGroup.generateKeys();
  return sharedGroup;
}

export class KeyExchange {
  constructor({ dcId, rsaKey, nowMs = Date.now }) {
    this.dcId = dcId;
    this.rsaKey = rsaKey;
    this.nowMs = nowMs;
    this.state = 'start';
  }

  // Takes one decoded plain request; returns the answer object, and `authKey` (with
  // the first server salt) once the exchange is complete.
  handle(request) {
    switch (request._) {
      case 'mt_req_pq_multi':
        return { answer: this.resPq(request) };
      case 'mt_req_DH_params':
        return { answer: this.dhParams(request) };
      case 'mt_set_client_DH_params':
        return this.clientDhParams(request);
      default:
        return fail(`${request._} is not a key exchange request`);
    }
  }

  resPq(request) {
    this.nonce = request.nonce;
    this.serverNonce = randomBytes(16);
    let p = randomPrime(31);
    let q = randomPrime(31);
    while (p === q) q = randomPrime(31);
    if (p > q) [p, q] = [q, p];
    this.p = p;
    this.q = q;
    this.state = 'pq_sent';
    return {
      _: 'mt_resPQ',
      nonce: this.nonce,
      serverNonce: this.serverNonce,
      pq: bytesFromBig(p * q),
      serverPublicKeyFingerprints: [this.rsaKey.fingerprint],
    };
  }

  checkNonces(request) {
    if (!request.nonce.equals(this.nonce)) fail('nonce does not match');
    if (!request.serverNonce.equals(this.serverNonce)) fail('server_nonce does not match');
  }

  dhParams(request) {
    if (this.state !== 'pq_sent') fail('req_DH_params out of order');
    this.checkNonces(request);
    if (bigFromBytes(request.p) !== this.p || bigFromBytes(request.q) !== this.q) fail('wrong p and q');
    if (request.publicKeyFingerprint !== this.rsaKey.fingerprint) fail('unknown public key fingerprint');
    const inner = this.decryptRsaPad(request.encryptedData);
    if (inner._ !== 'mt_p_q_inner_data_dc' && inner._ !== 'mt_p_q_inner_data_temp_dc') fail(`unexpected ${inner._}`);
    if (!inner.nonce.equals(this.nonce) || !inner.serverNonce.equals(this.serverNonce)) fail('inner data nonces do not match');
    if (bigFromBytes(inner.pq) !== this.p * this.q || bigFromBytes(inner.p) !== this.p || bigFromBytes(inner.q) !== this.q) {
      fail('inner data pq, p or q do not match');
    }
    if (Math.abs(inner.dc) % 10000 !== this.dcId) fail(`inner data names DC ${inner.dc}, this is DC ${this.dcId}`);
    this.newNonce = inner.newNonce;
    this.temporary = inner._ === 'mt_p_q_inner_data_temp_dc';

    this.dhPrivate = randomBytes(256);
    const gA = dhGroup(this.dhPrivate).getPublicKey();
    const answer = serialize({
      _: 'mt_server_DH_inner_data',
      nonce: this.nonce,
      serverNonce: this.serverNonce,
      g: DH_G,
      dhPrime: DH_PRIME,
      gA,
      serverTime: Math.floor(this.nowMs() / 1000),
    });
    const { key, iv } = tmpAesKeyIv(this.newNonce, this.serverNonce);
    this.tmpKey = key;
    this.tmpIv = iv;
    this.state = 'dh_sent';
    return {
      _: 'mt_server_DH_params_ok',
      nonce: this.nonce,
      serverNonce: this.serverNonce,
      encryptedAnswer: igeEncrypt(padTo16(Buffer.concat([sha1(answer), answer])), key, iv),
    };
  }

  // RSA_PAD: RSA over temp_key_xor || AES-IGE(reverse(data_with_padding) || SHA256(temp_key || data_with_padding)).
  decryptRsaPad(encrypted) {
    if (encrypted.length !== 256) fail('encrypted_data must be 256 bytes');
    const plain = rsaRawDecrypt(this.rsaKey.privateKey, encrypted);
    const aesEncrypted = plain.subarray(32);
    const tempKey = xorBytes(plain.subarray(0, 32), sha256(aesEncrypted));
    const dataWithHash = igeDecrypt(aesEncrypted, tempKey, Buffer.alloc(32));
    const dataWithPadding = Buffer.from(dataWithHash.subarray(0, 192)).reverse();
    if (!sha256(tempKey, dataWithPadding).equals(dataWithHash.subarray(192))) fail('RSA_PAD hash does not match');
    return readObject(new TlReader(dataWithPadding), 'P_Q_inner_data');
  }

  clientDhParams(request) {
    if (this.state !== 'dh_sent') fail('set_client_DH_params out of order');
    this.checkNonces(request);
    if (request.encryptedData.length % 16 !== 0) fail('encrypted_data is not whole AES blocks');
    const plain = igeDecrypt(request.encryptedData, this.tmpKey, this.tmpIv);
    const reader = new TlReader(plain, 20);
    const inner = readObject(reader, 'Client_DH_Inner_Data');
    if (!sha1(plain.subarray(20, reader.pos)).equals(plain.subarray(0, 20))) fail('client DH inner data hash does not match');
    if (plain.length - reader.pos >= 16) fail('too much padding after client DH inner data');
    if (!inner.nonce.equals(this.nonce) || !inner.serverNonce.equals(this.serverNonce)) fail('client DH inner data nonces do not match');
    const gB = bigFromBytes(inner.gB);
    const prime = bigFromBytes(DH_PRIME);
    const margin = 1n << (2048n - 64n);
    if (gB <= margin || gB >= prime - margin) fail('g_b out of the safe range');
    const authKey = bytesFromBig(bigFromBytes(dhGroup(this.dhPrivate).computeSecret(inner.gB)), 256);
    const auxHash = sha1(authKey).subarray(0, 8);
    const newNonceHash1 = sha1(this.newNonce, Buffer.from([1]), auxHash).subarray(4, 20);
    const salt = xorBytes(this.newNonce.subarray(0, 8), this.serverNonce.subarray(0, 8)).readBigInt64LE(0);
    this.state = 'done';
    return {
      answer: { _: 'mt_dh_gen_ok', nonce: this.nonce, serverNonce: this.serverNonce, newNonceHash1 },
      authKey,
      authKeyId: authKeyId(authKey),
      salt,
      temporary: this.temporary,
    };
  }
}
