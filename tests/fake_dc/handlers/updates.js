// updates.*: the account's update state.
export const handlers = {
  'updates.getState': ({ account }) => ({
    _: 'updates.state',
    pts: account.state.pts,
    qts: account.state.qts,
    date: account.state.date || Math.floor(Date.now() / 1000),
    seq: account.state.seq,
    unreadCount: account.dialogs.reduce((sum, d) => sum + d.unreadCount, 0),
  }),
};

export default handlers;
