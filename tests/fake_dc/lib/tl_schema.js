// The TL schema of layer 223 as the pinned JSON files describe it, indexed for the
// decoder and the encoder. Names keep the schema's spelling; MTProto service entries
// carry the `mt_` prefix there, which `displayName` drops for logs.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);

function loadJson(name) {
  return JSON.parse(readFileSync(require.resolve(`@mtcute/tl/${name}`), 'utf8'));
}

export const camelCase = (name) => name.replace(/_([a-z0-9])/gi, (_, c) => c.toUpperCase());

export const displayName = (name) => (name.startsWith('mt_') ? name.slice(3) : name);

// Constructors written by hand because neither schema file holds them.
export const CORE_IDS = {
  vector: 0x1cb5c415,
  boolTrue: 0x997275b5,
  boolFalse: 0xbc799737,
  gzipPacked: 0x3072cfa1,
  msgContainer: 0x73f1f8dc,
  rpcResult: 0xf35c6d01,
};

// mtp-schema.json lists its requests as classes; these are the requests.
const MTP_REQUESTS = new Set([
  'mt_req_pq_multi',
  'mt_req_DH_params',
  'mt_set_client_DH_params',
  'mt_rpc_drop_answer',
  'mt_get_future_salts',
  'mt_ping',
  'mt_ping_delay_disconnect',
  'mt_destroy_session',
  'mt_destroy_auth_key',
]);

export class TlSchema {
  constructor() {
    const api = loadJson('api-schema.json');
    const mtp = loadJson('mtp-schema.json');
    this.layer = api.l;
    this.byId = new Map();
    this.byName = new Map();
    this.classesByType = new Map();
    const add = (entry, isMtp) => {
      const kind = isMtp && MTP_REQUESTS.has(entry.name) ? 'method' : entry.kind;
      const prepared = {
        ...entry,
        kind,
        arguments: entry.arguments.map((arg) => ({
          ...arg,
          key: camelCase(arg.name),
          predicate: parsePredicate(arg.typeModifiers?.predicate),
        })),
      };
      this.byId.set(entry.id >>> 0, prepared);
      this.byName.set(entry.name, prepared);
      if (kind === 'class') {
        if (!this.classesByType.has(entry.type)) this.classesByType.set(entry.type, []);
        this.classesByType.get(entry.type).push(prepared);
      }
    };
    for (const entry of api.e) add(entry, false);
    for (const entry of mtp) add(entry, true);
  }

  entry(name) {
    const found = this.byName.get(name);
    if (!found) throw new Error(`unknown TL name ${name}`);
    return found;
  }
}

function parsePredicate(text) {
  if (!text) return null;
  const [field, bit] = text.split('.');
  return { field, bit: Number(bit) };
}

let shared = null;
export function schema() {
  if (!shared) shared = new TlSchema();
  return shared;
}
