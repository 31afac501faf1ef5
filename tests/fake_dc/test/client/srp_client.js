// The client's half of the two-step password check, written apart from the server's
// code so that the self-tests check one against the other: from account.password and
// a password it builds A and M1 for inputCheckPasswordSRP.
import crypto from 'node:crypto';

const H = (...parts) => crypto.createHash('sha256').update(Buffer.concat(parts)).digest();
const SH = (data, salt) => H(salt, data, salt);
const toBig = (buf) => BigInt('0x' + (Buffer.from(buf).toString('hex') || '0'));
const to256 = (n) => Buffer.from(n.toString(16).padStart(512, '0'), 'hex');

function powMod(base, exp, mod) {
  let out = 1n;
  let b = base % mod;
  for (let e = exp; e > 0n; e >>= 1n) {
    if (e & 1n) out = (out * b) % mod;
    b = (b * b) % mod;
  }
  return out;
}

// `algo` is current_algo of account.password (salt1, salt2, g, p as the reader gives
// them); `srpB` its srp_B. `secretA` may be fixed for a known vector.
export function srpProof({ password, algo, srpB, secretA = crypto.randomBytes(256) }) {
  const p = toBig(algo.p);
  const g = BigInt(algo.g);
  const salt1 = Buffer.from(algo.salt1);
  const salt2 = Buffer.from(algo.salt2);
  const pw = Buffer.isBuffer(password) ? password : Buffer.from(password, 'utf8');
  const x = toBig(SH(crypto.pbkdf2Sync(SH(SH(pw, salt1), salt2), salt1, 100000, 64, 'sha512'), salt2));
  const gB = toBig(srpB);
  const k = toBig(H(to256(p), to256(g)));
  const a = toBig(secretA);
  const gA = powMod(g, a, p);
  const u = toBig(H(to256(gA), to256(gB)));
  const base = (((gB - k * powMod(g, x, p)) % p) + p) % p;
  const sA = powMod(base, a + u * x, p);
  const hp = H(to256(p));
  const hg = H(to256(g));
  const pXorG = Buffer.from(hp.map((byte, i) => byte ^ hg[i]));
  const M1 = H(pXorG, H(salt1), H(salt2), to256(gA), to256(gB), H(to256(sA)));
  return { A: to256(gA), M1 };
}
