// The server's SRP code and the test client's, each against the vector that Python
// computed on its own (mtproto/tests/fixtures/srp_vector.txt), then against each other.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { DH_G, DH_PRIME } from '../lib/crypto.js';
import { challenge, checkProof, passwordHash, verifier } from '../lib/srp.js';
import { srpProof } from './client/srp_client.js';

function readVector() {
  const text = readFileSync(new URL('../../../mtproto/tests/fixtures/srp_vector.txt', import.meta.url), 'utf8');
  const values = {};
  for (const line of text.split('\n')) {
    const m = /^(\w+) = (\S+)$/.exec(line.trim());
    if (m) values[m[1]] = m[2];
  }
  const hex = (name) => Buffer.from(values[name], 'hex');
  return {
    password: hex('password'), salt1: hex('salt1'), salt2: hex('salt2'), p: hex('p'), g: Number(values.g),
    secretA: hex('secret_a'), secretB: hex('secret_b'), srpB: hex('srp_B'), x: hex('x'), v: hex('v'), A: hex('A'), M1: hex('M1'),
  };
}

const vector = readVector();
const toBig = (buf) => BigInt('0x' + buf.toString('hex'));

test('the vector uses the group the fake sends', () => {
  assert.deepEqual([vector.p, vector.g], [DH_PRIME, DH_G]);
});

test('server: x, the verifier and B match the vector, and its proof is accepted', () => {
  const password = vector.password.toString('utf8');
  assert.deepEqual(passwordHash(password, vector.salt1, vector.salt2), vector.x);
  const v = verifier(password, vector.salt1, vector.salt2);
  assert.equal(v, toBig(vector.v));
  const { b, B } = challenge(v, vector.secretB);
  assert.deepEqual(B, vector.srpB);
  const state = { v, salt1: vector.salt1, salt2: vector.salt2, b, B };
  assert.equal(checkProof(state, vector.A, vector.M1), true);
  const flipped = Buffer.from(vector.M1);
  flipped[31] ^= 1;
  assert.equal(checkProof(state, vector.A, flipped), false);
  assert.equal(checkProof(state, Buffer.from([1]), vector.M1), false, 'A = 1 is refused');
  assert.equal(checkProof(state, DH_PRIME, vector.M1), false, 'A = p is refused');
});

test('test client: A and M1 match the vector', () => {
  const algo = { p: vector.p, g: vector.g, salt1: vector.salt1, salt2: vector.salt2 };
  const { A, M1 } = srpProof({ password: vector.password, algo, srpB: vector.srpB, secretA: vector.secretA });
  assert.deepEqual([A, M1], [vector.A, vector.M1]);
});

test('fresh challenges: the right password passes, a wrong one does not', () => {
  const salt1 = crypto.randomBytes(40);
  const salt2 = crypto.randomBytes(16);
  const v = verifier('correct horse', salt1, salt2);
  const algo = { p: DH_PRIME, g: DH_G, salt1, salt2 };
  for (const [password, expected] of [['correct horse', true], ['correct horse ', false]]) {
    const { b, B } = challenge(v);
    const { A, M1 } = srpProof({ password, algo, srpB: B });
    assert.equal(checkProof({ v, salt1, salt2, b, B }, A, M1), expected, password);
  }
});
