// Message identifiers: Unix time in the upper 32 bits, a fraction of the second below.
// Server identifiers are odd: 1 mod 4 for answers to a client message, 3 mod 4 otherwise.

export function msgIdTime(msgId) {
  return Number(msgId >> 32n);
}

export class MsgIdClock {
  // `nowMs` reads the server's clock in milliseconds.
  constructor(nowMs = Date.now) {
    this.nowMs = nowMs;
    this.last = 0n;
  }

  next(kind) {
    const now = this.nowMs();
    const seconds = BigInt(Math.floor(now / 1000));
    const fraction = BigInt(Math.floor(((now % 1000) * 2 ** 32) / 1000));
    let id = ((seconds << 32n) | fraction) & ~3n;
    if (id <= this.last) id = (this.last & ~3n) + 4n;
    this.last = id;
    return id | (kind === 'response' ? 1n : 3n);
  }
}
