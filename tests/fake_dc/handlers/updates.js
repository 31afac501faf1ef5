// updates.*: the account's update state. Nothing happens in the account between
// requests, so every difference is empty.
export const handlers = {
  'updates.getState': ({ account }) => ({
    _: 'updates.state',
    pts: account.state.pts,
    qts: account.state.qts,
    date: account.state.date || Math.floor(Date.now() / 1000),
    seq: account.state.seq,
    unreadCount: account.dialogs.totalUnread(),
  }),

  'updates.getDifference': ({ account }) => ({
    _: 'updates.differenceEmpty',
    date: account.state.date || Math.floor(Date.now() / 1000),
    seq: account.state.seq,
  }),

  'updates.getChannelDifference': ({ account }, { channel, pts }) => {
    account.resolveInputPeer(channel);
    return { _: 'updates.channelDifferenceEmpty', final: true, pts };
  },
};

export default handlers;
