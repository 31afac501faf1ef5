// Both official TypeScript clients drive `vintorak mcp` against the fake data center: the
// handshake-era client (`initialize`) and the stateless-era client (which probes with
// `server/discover` and then sends the revision in every request's `_meta`).
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import {
  CLIENT_FLAVOURS, GOLDEN_SERVER, GOLDEN_TOOLS, assertToolError, schemaValidator, startAccount,
} from './support.mjs';

// The fake data center's generated dialogs: dialog i is a user, a basic group or a channel by
// i mod 4, with the ID 100000 + i; none archived, so a walk lists them all.
const GENERATED_DIALOGS = 75;
const GENERATED_CHAT_IDS = Array.from({ length: GENERATED_DIALOGS },
  (_, i) => `${['user', 'chat', 'channel', 'channel'][i % 4]}:${100000 + i}`);

for (const flavour of CLIENT_FLAVOURS) {
  describe(`the ${flavour.era}-era client`, () => {
    let account;
    let client;

    before(async () => {
      account = await startAccount('ada', { generate: { dialogs: GENERATED_DIALOGS, archive_every: 0 } });
      client = await flavour.connect(account);
    });

    after(async () => {
      await client?.close();
      await account?.cleanup();
    });

    it('learns the server identity, capabilities and instructions exactly', () => {
      assert.deepEqual(client.getServerVersion(), GOLDEN_SERVER.serverInfo);
      assert.deepEqual(client.getServerCapabilities(), GOLDEN_SERVER.capabilities);
      assert.equal(client.getInstructions(), GOLDEN_SERVER.instructions);
    });

    it('lists the four tools with their annotations and schemas that compile', async () => {
      const { tools } = await client.listTools();
      assert.deepEqual(tools.map((tool) => tool.name), GOLDEN_TOOLS.tools.map((tool) => tool.name));
      const ajv = schemaValidator();
      for (const [index, tool] of tools.entries()) {
        const golden = GOLDEN_TOOLS.tools[index];
        assert.equal(tool.description, golden.description);
        assert.deepEqual(tool.annotations, golden.annotations);
        assert.deepEqual(tool.inputSchema, golden.inputSchema);
        assert.deepEqual(tool.outputSchema, golden.outputSchema);
        ajv.compile(tool.inputSchema);
        ajv.compile(tool.outputSchema);
      }
    });

    it('telegram_status passes the client output validation; its text is the compact JSON', async () => {
      const result = await client.callTool({ name: 'telegram_status', arguments: {} });
      assert.equal(result.isError, false);
      assert.deepEqual(result.structuredContent, {
        authorized: true, name: 'Ada Lovelace',
        session_file: path.join(account.dataDir, 'telegram.session'), user_id: '1000',
        username: 'ada',
      });
      assert.deepEqual(result.content, [
        { type: 'text', text: JSON.stringify(result.structuredContent) },
      ]);
    });

    it('telegram_list_chats pages follow next_cursor to complete', async () => {
      const listed = [];
      let cursor;
      for (let page = 0; page < 10; page++) {
        const result = await client.callTool({
          name: 'telegram_list_chats', arguments: { limit: 30, ...(cursor && { cursor }) },
        });
        assert.equal(result.isError, false, result.content[0].text);
        assert.deepEqual(result.content, [
          { type: 'text', text: JSON.stringify(result.structuredContent) },
        ]);
        const { chats, next_cursor: next, complete } = result.structuredContent;
        assert.ok(chats.length <= 30);
        listed.push(...chats.map((chat) => chat.id));
        if (complete) {
          assert.equal(next, null);
          break;
        }
        cursor = next;
      }
      assert.deepEqual([...listed].sort(), [...GENERATED_CHAT_IDS].sort());
    });

    it('tool failures arrive as isError results with the error object as text', async () => {
      const cases = [
        [{ name: 'telegram_read_chat', arguments: {} }, 'invalid_arguments', 'missing field `chat`'],
        [{ name: 'telegram_status', arguments: { verbose: true } }, 'invalid_arguments',
          'unknown field `verbose`, there are no fields'],
        [{ name: 'telegram_list_chats', arguments: { limit: -1 } }, 'invalid_arguments',
          'invalid value: integer `-1`, expected usize'],
        [{ name: 'telegram_list_chats', arguments: { limit: 0 } }, 'operation_failed',
          'limit must be between 1 and 200'],
        [{ name: 'telegram_list_chats', arguments: { cursor: 'messages.e30' } }, 'operation_failed',
          'Wrong continuation or asset token type'],
        [{ name: 'telegram_download_media', arguments: { asset_id: 'not-an-asset' } },
          'operation_failed', 'Wrong continuation or asset token type'],
      ];
      for (const [call, code, message] of cases) {
        assertToolError(await client.callTool(call), code, message, call.name);
      }
    });

    it('an unknown tool is a protocol error naming it', async () => {
      await assert.rejects(client.callTool({ name: 'Telegram_status', arguments: {} }),
        (error) => error.code === -32602 && error.message.includes('Unknown tool: Telegram_status'));
    });

    // Last: the new message changes the chat's place in the listing.
    it('telegram_download_media saves an asset once and answers from the cache after', async () => {
      const { ids: [message] } = await account.fakeDc.command({ add_messages: {
        peer: 'user:100000',
        messages: [{ media: { document: {
          id: '6100', access_hash: '61', mime_type: 'application/pdf', size: 600000 } } }],
      } });
      const payload = JSON.stringify({ v: 1, chat: 'user:100000', message, media: 6100 });
      const assetId = `asset.${Buffer.from(payload).toString('base64url')}`;
      const name = `${createHash('sha256').update(assetId).digest('hex')}.pdf`;
      const expected = {
        asset_id: assetId, cached: false, mime_type: 'application/pdf',
        path: path.join(account.dataDir, 'media', name), schema_version: 1, size_bytes: 600000,
      };

      // A limit of the wrong JSON type never reaches the download; one it refuses fails it, and
      // neither leaves a file behind.
      const limits = [
        [0, 'operation_failed', 'max_bytes must be between 1 and 2147483648 (2 GiB)'],
        [2147483649, 'operation_failed', 'max_bytes must be between 1 and 2147483648 (2 GiB)'],
        [-1, 'invalid_arguments', 'invalid value: integer `-1`, expected u64'],
        [599999, 'operation_failed', 'Media is 600000 bytes, larger than max_bytes=599999'],
      ];
      for (const [maxBytes, code, message] of limits) {
        const result = await client.callTool({
          name: 'telegram_download_media', arguments: { asset_id: assetId, max_bytes: maxBytes },
        });
        assertToolError(result, code, message, `max_bytes ${maxBytes}`);
      }
      const mediaDir = path.dirname(expected.path);
      assert.deepEqual(existsSync(mediaDir) ? readdirSync(mediaDir) : [], []);

      const first = await client.callTool({
        name: 'telegram_download_media', arguments: { asset_id: assetId, max_bytes: 600000 },
      });
      assert.equal(first.isError, false);
      assert.deepEqual(first.structuredContent, expected);
      const { ready } = await account.fakeDc.command({ ready: {} });
      const served = ready.files.find((file) => file.location === 'document:6100');
      assert.equal(createHash('sha256').update(readFileSync(expected.path)).digest('hex'), served.sha256);

      const second = await client.callTool({ name: 'telegram_download_media', arguments: { asset_id: assetId } });
      assert.deepEqual(second.structuredContent, { ...expected, cached: true });
    });
  });
}
