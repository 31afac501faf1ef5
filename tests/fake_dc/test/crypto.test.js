// AES-256-IGE against its definition, c_i = E(p_i ^ c_{i-1}) ^ p_{i-1} with
// iv = c_0 || p_0, written here block by block over ECB.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { test } from 'node:test';
import { igeDecrypt, igeEncrypt } from '../lib/crypto.js';

function referenceIgeEncrypt(data, key, iv) {
  const ecb = crypto.createCipheriv('aes-256-ecb', key, null);
  ecb.setAutoPadding(false);
  let c = iv.subarray(0, 16);
  let p = iv.subarray(16, 32);
  const out = [];
  for (let off = 0; off < data.length; off += 16) {
    const block = data.subarray(off, off + 16);
    const e = ecb.update(Buffer.from(block.map((b, i) => b ^ c[i])));
    const next = Buffer.from(e.map((b, i) => b ^ p[i]));
    out.push(next);
    c = next;
    p = block;
  }
  return Buffer.concat(out);
}

test('IGE encryption and decryption follow the definition', () => {
  for (const length of [16, 32, 48, 160, 4096]) {
    const key = crypto.randomBytes(32);
    const iv = crypto.randomBytes(32);
    const data = crypto.randomBytes(length);
    const expected = referenceIgeEncrypt(data, key, iv);
    assert.ok(igeEncrypt(data, key, iv).equals(expected), `encrypt ${length}`);
    assert.ok(igeDecrypt(expected, key, iv).equals(data), `decrypt ${length}`);
  }
  assert.throws(() => igeEncrypt(Buffer.alloc(15), Buffer.alloc(32), Buffer.alloc(32)));
});
