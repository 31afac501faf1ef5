// One fake data center: a loopback TCP listener, its auth keys with their server salts
// and authorization, and the sessions seen on them.
import net from 'node:net';
import { authKeyId, randomBytes } from './crypto.js';
import { Connection, Session } from './connection.js';
import { MsgIdClock } from './msg_id.js';

const randomSalt = () => randomBytes(8).readBigInt64LE(0);

export class DataCenter {
  constructor(fake, id) {
    this.fake = fake;
    this.id = id;
    this.authKeys = new Map();
    this.sessions = new Map();
    this.connections = new Set();
    this.clock = new MsgIdClock(() => this.nowMs());
    this.server = null;
    this.port = null;
  }

  // The data center's clock: the machine's, moved by the account's clock offset.
  nowMs() {
    return Date.now() + this.fake.account.clockOffsetMs;
  }

  // `userId` is the signed-in user of this key, or null.
  addAuthKey(key, { salt = randomSalt(), temporary = false, userId = null } = {}) {
    const id = authKeyId(key).toString('hex');
    const record = { key, id, dcId: this.id, salt, salts: new Set([salt]), temporary, userId };
    this.authKeys.set(id, record);
    return record;
  }

  // A new current salt; the previous ones stop being accepted.
  rotateSalt(record) {
    record.salt = randomSalt();
    record.salts = new Set([record.salt]);
  }

  futureSalts(record, reqMsgId, num) {
    const now = Math.floor(this.nowMs() / 1000);
    const salts = [{ _: 'mt_future_salt', validSince: now - 60, validUntil: now + 3600, salt: record.salt }];
    for (let i = 1; i < Math.min(Math.max(num, 1), 64); i++) {
      salts.push({ _: 'mt_future_salt', validSince: now + 3600 * i, validUntil: now + 3600 * (i + 1), salt: randomSalt() });
    }
    return { _: 'mt_future_salts', reqMsgId, now, salts };
  }

  session(record, sessionId) {
    const key = `${record.id}:${sessionId}`;
    let session = this.sessions.get(key);
    if (!session) {
      session = new Session(this, record, sessionId);
      this.sessions.set(key, session);
    }
    return session;
  }

  destroySession(record, sessionId) {
    return this.sessions.delete(`${record.id}:${sessionId}`);
  }

  sessionsOf(connection) {
    return [...this.sessions.values()].filter((s) => s.connection === connection);
  }

  listen(host, port) {
    return new Promise((resolve, reject) => {
      this.server = net.createServer((socket) => this.connections.add(new Connection(this, socket)));
      this.server.once('error', reject);
      this.server.listen(port, host, () => {
        this.port = this.server.address().port;
        resolve();
      });
    });
  }

  close() {
    for (const connection of [...this.connections]) connection.close();
    return new Promise((resolve) => (this.server ? this.server.close(() => resolve()) : resolve()));
  }

  // Server-initiated updates to every live session of this data center, or only those
  // of one signed-in user or of one auth key (a login-token notice).
  pushUpdates(updates, { userId = null, keyRecord = null } = {}) {
    const body = this.fake.encodeUpdates(updates);
    for (const session of this.sessions.values()) {
      if (!session.connection || session.connection.closed || !session.calledApi) continue;
      if (userId !== null && session.keyRecord.userId !== userId) continue;
      if (keyRecord !== null && session.keyRecord !== keyRecord) continue;
      session.queue(body, { contentRelated: true });
    }
  }
}
