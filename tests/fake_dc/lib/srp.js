// The server side of Telegram's two-step password check (SRP-6a over the 2048-bit DH
// group, g = 3, with the PBKDF2-HMAC-SHA512 password hash). The fake keeps only the
// verifier v = g^x mod p, as a real server does, and checks the client's proof M1
// against its own key; it never learns the password from a check.
import crypto from 'node:crypto';
import { DH_G, DH_PRIME, bigFromBytes, bytesFromBig, modPow, sha256, xorBytes } from './crypto.js';

export const SRP_ALGO = 'passwordKdfAlgoSHA256SHA256PBKDF2HMACSHA512iter100000SHA256ModPow';

const P = bigFromBytes(DH_PRIME);
const G = BigInt(DH_G);
// Numbers enter every hash big-endian, padded to 2048 bits.
const pad = (n) => bytesFromBig(n, 256);

const salted = (data, salt) => sha256(salt, data, salt);

// x = SH(pbkdf2(sha512, SH(SH(password, salt1), salt2), salt1, 100000), salt2)
export function passwordHash(password, salt1, salt2) {
  const ph1 = salted(salted(Buffer.from(password, 'utf8'), salt1), salt2);
  return salted(crypto.pbkdf2Sync(ph1, salt1, 100000, 64, 'sha512'), salt2);
}

export function verifier(password, salt1, salt2) {
  return modPow(G, bigFromBytes(passwordHash(password, salt1, salt2)), P);
}

const K_MULTIPLIER = bigFromBytes(sha256(DH_PRIME, pad(G)));

// A fresh challenge: the secret b and B = (k·v + g^b) mod p. `secretB` is for tests
// that compare against a fixed vector.
export function challenge(v, secretB = crypto.randomBytes(256)) {
  const b = bigFromBytes(secretB);
  const B = (K_MULTIPLIER * v + modPow(G, b, P)) % P;
  return { b, B: pad(B) };
}

// Whether the client's A and M1 prove knowledge of the password behind `v`.
export function checkProof({ v, salt1, salt2, b, B }, A, M1) {
  const a = bigFromBytes(A);
  if (A.length > 256 || a <= 1n || a >= P - 1n) return false;
  const paddedA = pad(a);
  const u = bigFromBytes(sha256(paddedA, B));
  if (u === 0n) return false;
  const S = modPow((a * modPow(v, u, P)) % P, b, P);
  const K = sha256(pad(S));
  const expected = sha256(xorBytes(sha256(DH_PRIME), sha256(pad(G))), sha256(salt1), sha256(salt2), paddedA, B, K);
  return M1.length === expected.length && crypto.timingSafeEqual(M1, expected);
}
