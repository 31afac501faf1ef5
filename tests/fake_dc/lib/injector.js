// Scripted faults: per-method RPC errors, delays, canned answers, answers withheld,
// dropped connections, broken frames, refused salts and reshaped file chunks, each rule
// applied a limited number of times.
import { toJsonValue } from './json_log.js';

// The error code Telegram uses for a given error name.
export function defaultErrorCode(name) {
  if (/^FLOOD_WAIT_|^FLOOD_PREMIUM_WAIT_|^SLOWMODE_WAIT_/.test(name)) return 420;
  if (/_MIGRATE_\d+$/.test(name)) return 303;
  if (/^(AUTH_KEY_UNREGISTERED|AUTH_KEY_INVALID|USER_DEACTIVATED|SESSION_REVOKED|SESSION_EXPIRED|SESSION_PASSWORD_NEEDED|AUTH_KEY_PERM_EMPTY|USER_DEACTIVATED_BAN)$/.test(name)) return 401;
  if (/^(INTERNAL|AUTH_RESTART|RPC_CALL_FAIL|RPC_MCGET_FAIL|WORKER_BUSY_TOO_LONG_RETRY)/.test(name)) return 500;
  return 400;
}

// True when every key of `pattern` equals (recursively) the same key of the value.
function matches(value, pattern) {
  if (pattern === null || typeof pattern !== 'object') return value === pattern;
  if (value === null || typeof value !== 'object') return false;
  if (Array.isArray(pattern)) {
    return Array.isArray(value) && value.length === pattern.length && pattern.every((p, i) => matches(value[i], p));
  }
  return Object.entries(pattern).every(([k, p]) => matches(value[k], p));
}

function checkRule(rule) {
  const known = new Set(['method', 'dc', 'match', 'skip', 'times', 'error', 'code', 'delay_ms', 'drop', 'result', 'apply', 'no_answer', 'cut_chunk', 'extend_chunk', 'drop_after_messages', 'cut_frame', 'oversized_frame', 'bad_salt']);
  for (const key of Object.keys(rule)) if (!known.has(key)) throw new Error(`unknown injection key ${key}`);
  if (rule.drop_after_messages === undefined && rule.method === undefined) throw new Error('an injection rule needs method or drop_after_messages');
}

export class Injector {
  constructor(rules = []) {
    this.rules = [];
    for (const rule of rules) this.add(rule);
  }

  add(rule) {
    checkRule(rule);
    this.rules.push({ ...rule, seen: 0, applied: 0 });
  }

  live(rule) {
    const times = rule.times === undefined ? 1 : rule.times;
    return times === null || rule.applied < times;
  }

  // The action for one request, or null: {error}, {delayMs}, {drop}, {result},
  // {noAnswer}, {apply}, {cutChunk}, {extendChunk}, {cutFrame}, {oversizedFrame}, {badSalt}.
  forRequest(dcId, method, params) {
    const jsonParams = toJsonValue(params);
    for (const rule of this.rules) {
      if (rule.method === undefined || !this.live(rule)) continue;
      const methods = Array.isArray(rule.method) ? rule.method : [rule.method];
      if (!methods.includes(method) && !methods.includes('*')) continue;
      if (rule.dc !== undefined && rule.dc !== dcId) continue;
      if (rule.match && !matches(jsonParams, rule.match)) continue;
      rule.seen++;
      if (rule.seen <= (rule.skip ?? 0)) continue;
      rule.applied++;
      const action = {};
      if (rule.error) action.error = { code: rule.code ?? defaultErrorCode(rule.error), message: rule.error };
      if (rule.delay_ms) action.delayMs = rule.delay_ms;
      if (rule.drop) action.drop = true;
      if (rule.result !== undefined) action.result = rule.result;
      if (rule.no_answer) action.noAnswer = true;
      if (rule.apply) action.apply = true;
      if (rule.cut_chunk !== undefined) action.cutChunk = rule.cut_chunk;
      if (rule.extend_chunk !== undefined) action.extendChunk = rule.extend_chunk;
      if (rule.cut_frame) action.cutFrame = true;
      if (rule.oversized_frame) action.oversizedFrame = true;
      if (rule.bad_salt) action.badSalt = true;
      return action;
    }
    return null;
  }

  // Whether a connection of this DC is to be closed on receiving its `count`-th packet.
  dropsConnection(dcId, count) {
    for (const rule of this.rules) {
      if (rule.drop_after_messages === undefined || !this.live(rule)) continue;
      if (rule.dc !== undefined && rule.dc !== dcId) continue;
      if (count === rule.drop_after_messages) {
        rule.applied++;
        return true;
      }
    }
    return false;
  }
}
