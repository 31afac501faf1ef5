// A large account made from a few numbers, for benchmarks and paging tests: the same
// options always give the same peers, dialogs and messages. Dialog i (from 0) is, by
// i mod 4, a user, a basic group, a broadcast channel or a supergroup, all with ID
// first_id + i; dialogs 2k and 2k+1 share their top message's date, so the order's
// ties are exercised too.
const KINDS = ['user', 'chat', 'channel', 'supergroup'];

const accessHash = (id) => String(BigInt(id) * 1000003n + 7n);

function check(options) {
  const known = new Set(['dialogs', 'messages_per_dialog', 'pinned', 'archive_every', 'first_id', 'date']);
  for (const key of Object.keys(options)) if (!known.has(key)) throw new Error(`unknown generate option ${key}`);
  if (!Number.isInteger(options.dialogs) || options.dialogs < 0) throw new Error('generate.dialogs must be a count');
}

function peerOf(kind, id, number) {
  switch (kind) {
    case 'user':
      return { list: 'users', key: `user:${id}`, entry: { id, access_hash: accessHash(id), first_name: `User ${number}`, username: `user${number}` } };
    case 'chat':
      return { list: 'chats', key: `chat:${id}`, entry: { id, title: `Group ${number}`, participants_count: 5 } };
    case 'channel':
      return { list: 'channels', key: `channel:${id}`, entry: { id, access_hash: accessHash(id), title: `Channel ${number}`, username: `channel${number}`, broadcast: true } };
    default:
      return { list: 'channels', key: `channel:${id}`, entry: { id, access_hash: accessHash(id), title: `Supergroup ${number}`, username: `supergroup${number}`, megagroup: true } };
  }
}

// `firstMessageId` starts the ID sequence that private chats and basic groups share.
export function generate(options, firstMessageId = 1) {
  check(options);
  const count = options.dialogs;
  const perDialog = options.messages_per_dialog ?? 2;
  const archiveEvery = options.archive_every ?? 25;
  const firstId = options.first_id ?? 100000;
  const newest = options.date ?? 1700000000;
  const width = Math.max(5, String(count).length);
  const out = { users: [], chats: [], channels: [], dialogs: [], messages: {} };
  const shared = [];
  const partlyRead = [];
  let pinnedLeft = options.pinned ?? 3;
  for (let i = 0; i < count; i++) {
    const id = firstId + i;
    const kind = KINDS[i % 4];
    const peer = peerOf(kind, id, String(i + 1).padStart(width, '0'));
    out[peer.list].push(peer.entry);
    const topDate = newest - Math.floor(i / 2) * 60;
    const sender = kind === 'chat' || kind === 'supergroup' ? `user:${firstId + i - (i % 4)}` : undefined;
    const history = [];
    for (let j = 0; j < perDialog; j++) {
      const age = perDialog - 1 - j;
      const outgoing = age % 3 === 1 && kind !== 'channel';
      history.push({ date: topDate - age * 7, text: `Message ${j + 1} in ${peer.entry.title ?? peer.entry.first_name}`, ...(outgoing ? { out: true } : sender ? { from: sender } : {}) });
    }
    if (kind === 'channel' || kind === 'supergroup') history.forEach((m, j) => (m.id = j + 1));
    else shared.push(...history);
    out.messages[peer.key] = history;
    const dialog = { peer: peer.key };
    if (archiveEvery > 0 && i % archiveEvery === archiveEvery - 1) {
      dialog.folder_id = 1;
    } else if (pinnedLeft > 0) {
      dialog.pinned = true;
      pinnedLeft--;
    }
    // Every third dialog has read only its oldest message.
    if (i % 3 === 0 && perDialog > 1) partlyRead.push({ dialog, history });
    out.dialogs.push(dialog);
  }
  shared.sort((a, b) => a.date - b.date).forEach((m, n) => (m.id = firstMessageId + n));
  for (const { dialog, history } of partlyRead) dialog.read_inbox_max_id = history[0].id;
  return out;
}

const isChannelKey = (key) => key.startsWith('channel:');

// The description with the generated peers, dialogs and messages after its own (and
// the archive's folder entry pinned first when it gives none).
export function withGenerated(description) {
  const own = description.messages ?? {};
  let maxPrivateId = 0;
  for (const [key, list] of Object.entries(own)) if (!isChannelKey(key)) for (const m of list) maxPrivateId = Math.max(maxPrivateId, m.id ?? 0);
  const g = generate(description.generate, maxPrivateId + 1);
  const dialogs = [...(description.dialogs ?? []), ...g.dialogs];
  const hasFolder = dialogs.some((d) => d.folder_entry !== undefined);
  if (!hasFolder && g.dialogs.some((d) => d.folder_id === 1)) dialogs.unshift({ folder_entry: 1, pinned: true });
  return {
    ...description,
    users: [...(description.users ?? []), ...g.users],
    chats: [...(description.chats ?? []), ...g.chats],
    channels: [...(description.channels ?? []), ...g.channels],
    dialogs,
    messages: { ...g.messages, ...own },
  };
}
