// telegram_read_chat through both official clients against the fake data center: a read paged to
// its end through next_cursor, the frozen unread selection and the read receipt of every page as
// the tool shows them, and the two kinds of failed calls.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
  CLIENT_FLAVOURS, GOLDEN_TOOLS, assertToolError, schemaValidator, startAccount, successOf,
} from './support.mjs';

const BASE = 1700000000;
const BOB = { id: 2000, access_hash: '8000', first_name: 'Bob', username: 'bob' };
const CY = { id: 2001, access_hash: '8001', first_name: 'Cy' };
const DEE = { id: 2002, access_hash: '8002', first_name: 'Dee' };
const NEWS = { id: 4000, access_hash: '9000', title: 'News', broadcast: true };
const OUTGOING = new Set([106, 109]);

// Incoming messages (but those in OUTGOING) with these IDs, a minute apart.
const history = (ids) => ids.map((id) => ({
  id, date: BASE + 60 * id, text: `message ${id}`, ...(OUTGOING.has(id) && { out: true }),
}));
const range = (from, to) => Array.from({ length: to - from + 1 }, (_, i) => from + i);
const idsOf = (pages) => pages.flatMap((page) => page.messages.map((message) => message.id));

const ACCOUNT = {
  users: [BOB, CY, DEE],
  channels: [NEWS],
  dialogs: [
    { peer: 'user:2000' },
    // Cy's chat: read through 104; 105 to 112 arrived since, two of them sent by Ada.
    { peer: 'user:2001', read_inbox_max_id: 104 },
    { peer: 'user:2002' },
    { peer: 'channel:4000' },
  ],
  messages: {
    'user:2000': history(range(1, 45)),
    'user:2001': history(range(101, 112)),
    'user:2002': history(range(201, 203)),
    'channel:4000': history(range(1, 3)),
  },
};

const MESSAGE_PAGE_SCHEMA = GOLDEN_TOOLS.tools.find((tool) => tool.name === 'telegram_read_chat')
  .outputSchema;
const MISMATCH = 'Message cursor does not match chat/count/unread/date arguments; reuse the '
  + 'original arguments';

for (const flavour of CLIENT_FLAVOURS) {
  describe(`telegram_read_chat through the ${flavour.era}-era client`, () => {
    let account;
    let client;
    const validPage = schemaValidator().compile(MESSAGE_PAGE_SCHEMA);

    before(async () => {
      account = await startAccount('ada', ACCOUNT);
      client = await flavour.connect(account);
    });

    after(async () => {
      await client?.close();
      await account?.cleanup();
    });

    const read = (args) => client.callTool({ name: 'telegram_read_chat', arguments: args });

    // One successful page, checked against the tool's published output schema.
    const page = async (args) => {
      const value = successOf(await read(args));
      assert.ok(validPage(value), JSON.stringify(validPage.errors));
      assert.equal(value.complete, value.next_cursor === null);
      return value;
    };

    // Every page of one read, each call repeating `args` with the previous page's cursor.
    const walk = async (args) => {
      const pages = [await page(args)];
      while (!pages.at(-1).complete) {
        assert.ok(pages.length < 20, 'the read does not end');
        pages.push(await page({ ...args, cursor: pages.at(-1).next_cursor }));
      }
      return pages;
    };

    // The boundaries of the read receipts Telegram received for one chat, oldest first.
    const receipts = (peer) => account.fakeDc.requests()
      .filter((entry) => ['messages.readHistory', 'channels.readHistory'].includes(entry.method))
      .filter((entry) => {
        const target = entry.params.peer ?? entry.params.channel;
        return (target.userId ?? target.channelId) === peer;
      })
      .map((entry) => entry.params.maxId);

    it('follows next_cursor to the end of the history, each message once, newest first', async () => {
      const pages = await walk({ chat: 'user:2000', count: 1000, limit: 20 });
      assert.deepEqual(pages.map((p) => p.messages.length), [20, 20, 5]);
      assert.deepEqual(idsOf(pages), range(1, 45).reverse());
      for (const p of pages) {
        assert.deepEqual(p.chat, {
          id: 'user:2000', kind: 'user', name: 'Bob', unread_count: null, username: 'bob',
        });
        assert.equal(p.order, 'newest_first');
        assert.equal(p.since, '1970-01-01T00:00:00Z');
        assert.equal(p.until, pages[0].until);
        assert.equal(p.read_through_message_id, Math.max(...idsOf([p])));
        assert.equal('unread_snapshot' in p, false);
      }
      assert.deepEqual(receipts(2000), [45, 25, 5]);
    });

    it('keeps the unread selection of the first page while its receipts move Telegram on', async () => {
      const args = { chat: 'user:2001', unread: true, limit: 3 };
      const snapshot = { read_inbox_max_id: 104, top_message_id: 112, unread_count: 6, unread_mark: false };
      const first = await page(args);
      assert.deepEqual(idsOf([first]), [112, 111, 110]);
      assert.deepEqual(first.unread_snapshot, snapshot);
      // The receipt marked everything through 112 read; then a new message arrives.
      const { ids: [arrived] } = await account.fakeDc.command({
        add_messages: { peer: 'user:2001', messages: [{ text: 'later' }] },
      });
      const second = await page({ ...args, cursor: first.next_cursor });
      assert.deepEqual(idsOf([second]), [108, 107, 105]);
      assert.deepEqual(second.unread_snapshot, snapshot);
      assert.equal(second.complete, true);
      assert.equal(second.read_through_message_id, 108);

      // A fresh read selects against the state the receipts left.
      const fresh = await page(args);
      assert.deepEqual(idsOf([fresh]), [arrived]);
      assert.equal(fresh.unread_snapshot.read_inbox_max_id, 112);
      assert.deepEqual(receipts(2001), [112, 108, arrived]);

      // Nothing is unread now: an empty, complete page and no receipt.
      const nothing = await page(args);
      assert.deepEqual(nothing.messages, []);
      assert.equal('read_through_message_id' in nothing, false);
      assert.deepEqual(receipts(2001), [112, 108, arrived]);
    });

    it('fails the call when Telegram does not confirm the receipt, and serves the next', async () => {
      await account.fakeDc.command({ inject: { method: 'channels.readHistory', result: false } });
      const args = { chat: 'channel:4000', count: 2 };
      assertToolError(await read(args), 'operation_failed',
        'Cannot confirm the read receipt for this message page: '
        + 'Telegram did not confirm the channel read receipt');
      const retried = await page(args);
      assert.deepEqual(idsOf([retried]), [3, 2]);
      assert.equal(retried.read_through_message_id, 3);
    });

    it('answers arguments it cannot decode and arguments the read refuses as error results', async () => {
      const { next_cursor: cursor } = await page({ chat: 'user:2002', count: 2, limit: 1 });
      const cases = [
        [{}, 'invalid_arguments', 'missing field `chat`'],
        [{ chat: 'user:2002', zeta: 1 }, 'invalid_arguments',
          'unknown field `zeta`, expected one of `chat`, `count`, `unread`, `days`, `since`, '
          + '`until`, `limit`, `cursor`'],
        [{ chat: 42 }, 'invalid_arguments', 'invalid type: integer `42`, expected a string'],
        [{ chat: 'user:2002', count: -1 }, 'invalid_arguments',
          'invalid value: integer `-1`, expected usize'],
        [{ chat: 'user:2002', count: '10' }, 'invalid_arguments',
          'invalid type: string "10", expected usize'],
        [{ chat: 'user:2002', days: 4294967296 }, 'invalid_arguments',
          'invalid value: integer `4294967296`, expected u32'],
        [{ chat: 'user:2002', unread: null }, 'invalid_arguments',
          'invalid type: null, expected a boolean'],
        [{ chat: '   ' }, 'operation_failed', 'Chat must contain 1..512 bytes'],
        [{ chat: 'user:2002', count: 0 }, 'operation_failed', 'count must be between 1 and 1000000'],
        [{ chat: 'user:2002', limit: 201 }, 'operation_failed', 'limit must be between 1 and 200'],
        [{ chat: 'user:2002', days: 0 }, 'operation_failed', 'days must be between 1 and 36500'],
        [{ chat: 'user:2002', days: 7, since: '2024-01-01' }, 'operation_failed',
          'days and since cannot be combined'],
        [{ chat: 'user:2002', count: 3, cursor }, 'operation_failed', MISMATCH],
        [{ chat: 'user:2002', count: 2, unread: true, cursor }, 'operation_failed', MISMATCH],
      ];
      for (const [args, code, message] of cases) {
        assertToolError(await read(args), code, message, JSON.stringify(args));
      }
      // None of them read or marked anything; the cursor itself still continues the read.
      assert.deepEqual(receipts(2002), [203]);
      const rest = await page({ chat: 'user:2002', count: 2, cursor });
      assert.deepEqual(idsOf([rest]), [202]);
      assert.equal(rest.complete, true);
    });
  });
}
