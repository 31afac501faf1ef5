// The commands a test sends on the server's stdin, one JSON object per line (see
// README.md). Each returns the extra fields of its `{"ok": true}` answer or throws.
export function runCommand(fake, command) {
  const [name, ...others] = Object.keys(command);
  if (others.length) throw new Error(`one command per line, got ${Object.keys(command).join(', ')}`);
  const args = command[name];
  switch (name) {
    case 'inject':
      fake.injector.add(args);
      return {};
    case 'push_updates': {
      const { dc = fake.account.homeDc, updates } = args;
      fake.dc(dc).pushUpdates(updates);
      return {};
    }
    case 'rotate_salt': {
      const dc = fake.dc(args.dc ?? fake.account.homeDc);
      for (const record of dc.authKeys.values()) dc.rotateSalt(record);
      return {};
    }
    case 'set_clock':
      fake.account.clockOffsetMs = args.offset_seconds * 1000;
      // msg_ids follow the moved clock, also when it went back.
      for (const dc of fake.dcs.values()) dc.clock.last = 0n;
      return {};
    case 'scan_login':
      fake.login.scanLatest(args.dc);
      return {};
    case 'add_messages': {
      if (!Array.isArray(args?.messages)) throw new Error('add_messages needs peer and a list of messages');
      return { ids: fake.account.addMessages(args.peer, args.messages) };
    }
    case 'ready':
      return { ready: fake.readyInfo() };
    default:
      throw new Error(`unknown command ${JSON.stringify(command)}`);
  }
}
