// Typed peer IDs of the account description ("user:42", "chat:7", "channel:9") and the
// TL Peer objects and marked IDs they stand for.
export function parsePeerKey(text) {
  const m = /^(user|chat|channel):(\d+)$/.exec(String(text));
  if (!m) throw new Error(`peer must be user:ID, chat:ID or channel:ID, got ${JSON.stringify(text)}`);
  return { kind: m[1], id: Number(m[2]) };
}

export const peerKey = (kind, id) => `${kind}:${id}`;

export function peerObject(key) {
  const { kind, id } = parsePeerKey(key);
  if (kind === 'user') return { _: 'peerUser', userId: id };
  if (kind === 'chat') return { _: 'peerChat', chatId: id };
  return { _: 'peerChannel', channelId: id };
}

export function peerKeyOf(peer) {
  if (peer._ === 'peerUser') return peerKey('user', peer.userId);
  if (peer._ === 'peerChat') return peerKey('chat', peer.chatId);
  return peerKey('channel', peer.channelId);
}

// The session store's peer IDs: users as they are, basic groups negated, channels
// offset by 10^12 and negated.
export function markedPeerId(kind, id) {
  if (kind === 'user') return id;
  if (kind === 'chat') return -id;
  return -(1000000000000 + id);
}
