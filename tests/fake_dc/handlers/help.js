// help.*: the configuration lists this process's loopback data centers only.
export default {
  'help.getConfig': ({ fake, dc }) => {
    const now = Math.floor(Date.now() / 1000);
    return {
      _: 'config',
      date: now,
      expires: now + 3600,
      thisDc: dc.id,
      dcOptions: [...fake.dcs.values()].map((d) => ({ _: 'dcOption', id: d.id, ipAddress: fake.host, port: d.port })),
      dcTxtDomainName: '',
      chatSizeMax: 200,
      megagroupSizeMax: 200000,
      forwardedCountMax: 100,
      onlineUpdatePeriodMs: 210000,
      offlineBlurTimeoutMs: 5000,
      offlineIdleTimeoutMs: 30000,
      onlineCloudTimeoutMs: 300000,
      notifyCloudDelayMs: 30000,
      notifyDefaultDelayMs: 1500,
      pushChatPeriodMs: 60000,
      pushChatLimit: 2,
      editTimeLimit: 172800,
      revokeTimeLimit: 2147483647,
      revokePmTimeLimit: 2147483647,
      ratingEDecay: 2419200,
      stickersRecentLimit: 200,
      channelsReadMediaPeriod: 604800,
      callReceiveTimeoutMs: 20000,
      callRingTimeoutMs: 90000,
      callConnectTimeoutMs: 30000,
      callPacketTimeoutMs: 10000,
      meUrlPrefix: 'https://t.me/',
      captionLengthMax: 1024,
      messageLengthMax: 4096,
      webfileDcId: dc.id,
    };
  },

  'help.getNearestDc': ({ account, dc }) => ({ _: 'nearestDc', country: 'US', thisDc: dc.id, nearestDc: account.homeDc }),
};
