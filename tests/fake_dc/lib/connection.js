// One client TCP connection to a fake data center: transport, key exchange, and the
// encrypted session (salt and msg_id checks, containers both ways, acks, service
// messages), handing API requests to the data center's RPC dispatcher.
import { randomBytes } from './crypto.js';
import { EnvelopeError, buildPlain, decryptFromClient, encryptToClient, parsePlain } from './encrypted_message.js';
import { KeyExchange, KeyExchangeError } from './key_exchange.js';
import { msgIdTime } from './msg_id.js';
import { constructorOf, gzipPacked, isContentRelated, msgContainer, parseContainer, rpcResult } from './service_messages.js';
import { TlDecodeError, decodeRequest } from './tl_decoder.js';
import { serializeAnswer, serializeObject } from './tl_encoder.js';
import { CORE_IDS, displayName, schema } from './tl_schema.js';
import { ServerTransport, TransportError, stripPadding } from './transport.js';

const MSG_ID_PAST_LIMIT = 300;
const MSG_ID_FUTURE_LIMIT = 30;
const MAX_REMEMBERED_ANSWERS = 256;

// Codes of bad_msg_notification.
const BAD_MSG = { idTooLow: 16, idTooHigh: 17, idNotDivisibleBy4: 18, evenSeqnoExpected: 34, oddSeqnoExpected: 35, badContainer: 64 };

let nextConnectionId = 1;

export class Connection {
  constructor(dc, socket) {
    this.dc = dc;
    this.socket = socket;
    this.id = nextConnectionId++;
    this.transport = new ServerTransport();
    this.keyExchange = null;
    this.closed = false;
    this.packetsReceived = 0;
    socket.setNoDelay(true);
    socket.on('data', (data) => this.onData(data));
    socket.on('error', () => this.close());
    socket.on('close', () => this.close());
  }

  log(entry) {
    this.dc.fake.log.write({ dc: this.dc.id, conn: this.id, ...entry });
  }

  protocolError(message) {
    this.log({ kind: 'protocol_error', message });
    if (!this.dc.fake.quiet) process.stderr.write(`fake DC ${this.dc.id}: ${message}\n`);
  }

  // `flush`: what was written still leaves before the connection ends.
  close({ flush = false } = {}) {
    if (this.closed) return;
    this.closed = true;
    if (!flush) this.socket.destroy();
    this.dc.connections.delete(this);
    for (const session of this.dc.sessionsOf(this)) session.connection = null;
  }

  // Sends the 4-byte transport error (-404: unknown auth key or broken protocol) and closes.
  transportError(code) {
    const payload = Buffer.alloc(4);
    payload.writeInt32LE(code);
    this.send(payload);
    this.socket.end();
    this.close();
  }

  send(payload) {
    if (!this.closed && !this.poisoned) this.socket.write(this.transport.frame(payload));
  }

  // Sends the first half of the frame of `payload` and closes: a connection lost mid-answer.
  sendCut(payload) {
    if (this.closed) return;
    const frame = this.transport.frame(payload);
    this.log({ kind: 'injected', action: 'cut_frame', bytes: frame.length });
    this.socket.end(frame.subarray(0, Math.max(1, frame.length >> 1)));
    this.close({ flush: true });
  }

  // Instead of `payload`, the header of a frame longer than any client takes and a few bytes of
  // it. The stream cannot go on after that, so nothing more is sent; the client has to give
  // the connection up.
  sendOversized(payload) {
    if (this.closed || this.poisoned) return;
    const length = 32 * 1024 * 1024;
    const header = this.transport.framing === 'abridged'
      ? Buffer.from([0x7f, (length / 4) & 255, ((length / 4) >> 8) & 255, ((length / 4) >> 16) & 255])
      : Buffer.from([length & 255, (length >> 8) & 255, (length >> 16) & 255, (length >>> 24) & 255]);
    const start = Buffer.concat([header, payload.subarray(0, 64)]);
    this.log({ kind: 'injected', action: 'oversized_frame', announced: length });
    this.socket.write(this.transport.encrypt ? this.transport.encrypt(start) : start);
    this.poisoned = true;
  }

  onData(data) {
    if (this.closed) return;
    let packets;
    try {
      packets = this.transport.push(data);
    } catch (err) {
      if (!(err instanceof TransportError)) throw err;
      this.protocolError(err.message);
      this.close();
      return;
    }
    for (const raw of packets) {
      if (this.closed) return;
      this.packetsReceived++;
      if (this.dc.fake.injector.dropsConnection(this.dc.id, this.packetsReceived)) {
        this.log({ kind: 'injected', action: 'drop_connection', packet: this.packetsReceived });
        this.close();
        return;
      }
      const packet = this.transport.framing === 'padded' ? stripPadding(raw) : raw;
      try {
        if (packet.length >= 8 && packet.readBigUInt64LE(0) === 0n) this.onPlain(packet);
        else this.onEncrypted(packet);
      } catch (err) {
        // Nothing a client sends may stop the server: an unexpected failure is reported
        // like a protocol error, with its stack.
        const expected = err instanceof EnvelopeError || err instanceof KeyExchangeError || err instanceof TlDecodeError;
        this.protocolError(expected ? err.message : `server failure: ${err.stack ?? err}`);
        this.transportError(-404);
      }
    }
  }

  onPlain(packet) {
    const { msgId, body } = parsePlain(packet);
    const request = decodeRequest(body);
    this.log({ kind: 'handshake', method: displayName(request._), msg_id: msgId });
    if (!this.keyExchange || request._ === 'mt_req_pq_multi') {
      this.keyExchange = new KeyExchange({ dcId: this.dc.id, rsaKey: this.dc.fake.rsaKey, nowMs: () => this.dc.nowMs() });
    }
    const outcome = this.keyExchange.handle(request);
    if (outcome.authKey) this.dc.addAuthKey(outcome.authKey, { salt: outcome.salt, temporary: outcome.temporary });
    this.send(buildPlain(this.dc.clock.next('response'), serializeObject(outcome.answer)));
  }

  onEncrypted(packet) {
    const keyRecord = this.dc.authKeys.get(packet.subarray(0, 8).toString('hex'));
    if (!keyRecord) {
      this.protocolError(`unknown auth key ${packet.subarray(0, 8).toString('hex')}`);
      this.transportError(-404);
      return;
    }
    const message = decryptFromClient(keyRecord.key, packet);
    const session = this.dc.session(keyRecord, message.sessionId);
    session.connection = this;

    if (!this.checkMsgId(session, message)) return;
    if (!keyRecord.salts.has(message.salt)) {
      this.refuseSalt(session, message);
      return;
    }
    if (!session.announced) {
      session.announced = true;
      session.queue(serializeObject({
        _: 'mt_new_session_created',
        firstMsgId: message.msgId,
        uniqueId: randomBytes(8).readBigInt64LE(0),
        serverSalt: keyRecord.salt,
      }), { contentRelated: true });
    }
    if (constructorOf(message.body) === CORE_IDS.msgContainer) {
      if (!this.checkSeqNo(session, message)) return;
      let inner;
      try {
        inner = parseContainer(message.body);
      } catch (err) {
        if (!(err instanceof TlDecodeError)) throw err;
        this.protocolError(`bad container: ${err.message}`);
        this.badMsg(session, message, BAD_MSG.badContainer);
        return;
      }
      for (const m of inner) {
        if (m.msgId >= message.msgId) {
          this.badMsg(session, m, BAD_MSG.badContainer);
          continue;
        }
        if (constructorOf(m.body) === CORE_IDS.msgContainer) {
          this.badMsg(session, m, BAD_MSG.badContainer);
          continue;
        }
        if (this.checkMsgId(session, m) && this.checkSeqNo(session, m)) this.onMessage(session, m);
      }
    } else if (this.checkSeqNo(session, message)) {
      this.onMessage(session, message);
    }
  }

  // bad_server_salt for `message`, naming the key's current salt. `unread`: the message had
  // been taken in already, so it is forgotten (neither seen nor acknowledged) and may come again
  // with its msg_id.
  refuseSalt(session, message, { unread = false } = {}) {
    if (unread) session.forget(message.msgId);
    session.queue(serializeObject({
      _: 'mt_bad_server_salt',
      badMsgId: message.msgId,
      badMsgSeqno: message.seqNo,
      errorCode: 48,
      newServerSalt: session.keyRecord.salt,
    }), { contentRelated: false });
    this.log({ kind: 'service', method: 'bad_server_salt', msg_id: message.msgId, session_id: session.id });
  }

  // Logged once the notice is ready to leave, as refuseSalt does: the first answer a data center
  // writes takes its encoder a long while to warm up, which the entry's time then leaves out, so
  // that a test can time what the client does after the notice.
  badMsg(session, message, code) {
    session.queue(serializeObject({ _: 'mt_bad_msg_notification', badMsgId: message.msgId, badMsgSeqno: message.seqNo, errorCode: code }), { contentRelated: false });
    this.log({ kind: 'service', method: 'bad_msg_notification', error_code: code, msg_id: message.msgId, session_id: session.id });
  }

  checkMsgId(session, message) {
    const now = this.dc.nowMs() / 1000;
    let code = 0;
    if (message.msgId % 4n !== 0n) code = BAD_MSG.idNotDivisibleBy4;
    else if (msgIdTime(message.msgId) < now - MSG_ID_PAST_LIMIT) code = BAD_MSG.idTooLow;
    else if (msgIdTime(message.msgId) > now + MSG_ID_FUTURE_LIMIT) code = BAD_MSG.idTooHigh;
    if (code) {
      this.badMsg(session, message, code);
      return false;
    }
    return true;
  }

  checkSeqNo(session, message) {
    const odd = (message.seqNo & 1) === 1;
    const content = isContentRelated(message.body);
    if (content && !odd) this.badMsg(session, message, BAD_MSG.oddSeqnoExpected);
    else if (!content && odd) this.badMsg(session, message, BAD_MSG.evenSeqnoExpected);
    else return true;
    return false;
  }

  onMessage(session, message) {
    const key = message.msgId.toString();
    if (session.seen.has(key)) {
      // A message sent again with its old msg_id gets the answer it already had (if
      // any); it is not run twice.
      this.log({ kind: 'service', method: 'duplicate', msg_id: message.msgId, session_id: session.id });
      const answered = session.answers.get(key);
      if (answered) session.queue(answered, { contentRelated: true, response: true });
      return;
    }
    session.seen.add(key);
    if (isContentRelated(message.body)) session.ack(message.msgId);

    let body;
    try {
      body = decodeRequest(message.body);
    } catch (err) {
      if (!(err instanceof TlDecodeError)) throw err;
      this.protocolError(`cannot decode message ${message.msgId}: ${err.message}`);
      session.answerError(message.msgId, 400, 'INPUT_REQUEST_INVALID');
      return;
    }
    const entry = schema().byName.get(body._);
    const base = { msg_id: message.msgId, session_id: session.id };
    switch (body._) {
      case 'mt_msgs_ack':
        this.log({ kind: 'service', method: 'msgs_ack', params: body, ...base });
        return;
      case 'mt_ping':
      case 'mt_ping_delay_disconnect':
        this.log({ kind: 'service', method: displayName(body._), params: body, ...base });
        session.queue(serializeObject({ _: 'mt_pong', msgId: message.msgId, pingId: body.pingId }), { contentRelated: true, response: true });
        if (body._ === 'mt_ping_delay_disconnect') this.armDisconnect(body.disconnectDelay);
        return;
      case 'mt_get_future_salts':
        this.log({ kind: 'service', method: 'get_future_salts', params: body, ...base });
        session.queue(serializeObject(this.dc.futureSalts(session.keyRecord, message.msgId, body.num)), { contentRelated: true, response: true });
        return;
      case 'mt_rpc_drop_answer':
        this.log({ kind: 'service', method: 'rpc_drop_answer', params: body, ...base });
        session.answer(message.msgId, serializeObject({ _: 'mt_rpc_answer_unknown' }));
        return;
      case 'mt_destroy_session':
        this.log({ kind: 'service', method: 'destroy_session', params: body, ...base });
        session.answer(message.msgId, serializeObject({ _: this.dc.destroySession(session.keyRecord, body.sessionId) ? 'mt_destroy_session_ok' : 'mt_destroy_session_none', sessionId: body.sessionId }));
        return;
      case 'mt_msgs_state_req':
        this.log({ kind: 'service', method: 'msgs_state_req', params: body, ...base });
        session.queue(serializeObject({ _: 'mt_msgs_state_info', reqMsgId: message.msgId, info: Buffer.from(body.msgIds.map((id) => (session.seen.has(id.toString()) ? 4 : 1))) }), { contentRelated: true, response: true });
        return;
      default:
        if (entry?.kind === 'method' && !body._.startsWith('mt_')) {
          this.dc.fake.dispatch({ dc: this.dc, connection: this, session, msgId: message.msgId, seqNo: message.seqNo, request: body });
          return;
        }
        this.log({ kind: 'service', method: displayName(body._), params: body, ...base });
    }
  }

  armDisconnect(seconds) {
    clearTimeout(this.disconnectTimer);
    this.disconnectTimer = setTimeout(() => {
      this.log({ kind: 'service', method: 'ping_delay_disconnect_expired' });
      this.close();
    }, seconds * 1000);
    this.disconnectTimer.unref();
  }
}

// Per auth key and session ID: what the server remembers between connections.
export class Session {
  constructor(dc, keyRecord, id) {
    this.dc = dc;
    this.keyRecord = keyRecord;
    this.id = id;
    this.connection = null;
    this.announced = false;
    this.seen = new Set();
    this.outbox = [];
    this.pendingAcks = [];
    this.answers = new Map();
    this.contentSent = 0;
    this.flushScheduled = false;
  }

  // The next envelope leaves in a broken frame: 'cut' or 'oversized'.
  breakNextFrame(how) {
    this.frameFault = how;
  }

  forget(msgId) {
    this.seen.delete(msgId.toString());
    this.pendingAcks = this.pendingAcks.filter((id) => id !== msgId);
  }

  ack(msgId) {
    this.pendingAcks.push(msgId);
    this.scheduleFlush();
  }

  queue(body, { contentRelated, response = false }) {
    this.outbox.push({ body, contentRelated, response });
    this.scheduleFlush();
  }

  answer(reqMsgId, answerBytes) {
    const body = rpcResult(reqMsgId, answerBytes);
    this.answers.set(reqMsgId.toString(), body);
    if (this.answers.size > MAX_REMEMBERED_ANSWERS) this.answers.delete(this.answers.keys().next().value);
    this.queue(body, { contentRelated: true, response: true });
  }

  answerResult(reqMsgId, answer) {
    let bytes = serializeAnswer(answer);
    const threshold = this.dc.fake.account.gzipThreshold;
    // File parts travel as they are, as Telegram sends them.
    if (threshold !== null && bytes.length > threshold && answer?._ !== 'upload.file') {
      const packed = gzipPacked(bytes);
      if (packed.length < bytes.length) bytes = packed;
    }
    this.answer(reqMsgId, bytes);
  }

  answerError(reqMsgId, code, message) {
    this.answer(reqMsgId, serializeObject({ _: 'mt_rpc_error', errorCode: code, errorMessage: message }));
  }

  // Messages ready in the same turn of the event loop leave together in one container.
  scheduleFlush() {
    if (this.flushScheduled) return;
    this.flushScheduled = true;
    setImmediate(() => this.flush());
  }

  seqNo(contentRelated) {
    return contentRelated ? this.contentSent++ * 2 + 1 : this.contentSent * 2;
  }

  flush() {
    this.flushScheduled = false;
    const connection = this.connection;
    if (!connection || connection.closed) {
      this.outbox = [];
      this.pendingAcks = [];
      return;
    }
    const items = this.outbox.splice(0);
    if (this.pendingAcks.length) {
      const msgIds = this.pendingAcks.splice(0);
      items.push({ body: serializeObject({ _: 'mt_msgs_ack', msgIds }), contentRelated: false, response: false });
    }
    if (!items.length) return;
    const messages = items.map((item) => ({
      msgId: this.dc.clock.next(item.response ? 'response' : 'other'),
      seqNo: this.seqNo(item.contentRelated),
      body: item.body,
    }));
    const envelope = messages.length === 1
      ? messages[0]
      : { msgId: this.dc.clock.next('other'), seqNo: this.seqNo(false), body: msgContainer(messages) };
    const encrypted = encryptToClient(this.keyRecord.key, { salt: this.keyRecord.salt, sessionId: this.id, ...envelope });
    const fault = this.frameFault;
    this.frameFault = undefined;
    if (fault === 'cut') connection.sendCut(encrypted);
    else if (fault === 'oversized') connection.sendOversized(encrypted);
    else connection.send(encrypted);
  }
}
