// The tool schemas peers receive compile under a real JSON Schema 2020-12 validator (with its
// meta-schema check and strict mode), and they accept what the program writes and refuse what
// the tools refuse.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { GOLDEN_TOOLS, schemaValidator } from './support.mjs';

const tool = (name) => GOLDEN_TOOLS.tools.find((candidate) => candidate.name === name);

describe('tool schemas', () => {
  it('every input and output schema compiles', () => {
    const ajv = schemaValidator();
    assert.equal(GOLDEN_TOOLS.tools.length, 4);
    for (const { name, inputSchema, outputSchema } of GOLDEN_TOOLS.tools) {
      assert.doesNotThrow(() => ajv.compile(inputSchema), `${name} input`);
      assert.doesNotThrow(() => ajv.compile(outputSchema), `${name} output`);
    }
  });

  it('input schemas describe the arguments each tool takes', () => {
    const ajv = schemaValidator();
    const cases = [
      ['telegram_status', {}, true],
      ['telegram_status', { x: 1 }, false],
      ['telegram_list_chats', { query: null, limit: 50 }, true],
      ['telegram_list_chats', { limit: 201 }, false],
      ['telegram_read_chat', { chat: 'user:1', unread: true, days: 30 }, true],
      ['telegram_read_chat', { count: 10 }, false],
      ['telegram_read_chat', { chat: 'user:1', unread: null }, false],
      ['telegram_download_media', { asset_id: 'asset.x', max_bytes: 2147483648 }, true],
      ['telegram_download_media', { asset_id: 'asset.x', max_bytes: 0 }, false],
    ];
    for (const [name, argumentsValue, valid] of cases) {
      assert.equal(ajv.compile(tool(name).inputSchema)(argumentsValue), valid,
        `${name} ${JSON.stringify(argumentsValue)}`);
    }
  });

  it('output schemas accept the records the program writes', () => {
    const ajv = schemaValidator();
    const status = ajv.compile(tool('telegram_status').outputSchema);
    assert.ok(status({ authorized: false, session_file: '/d/telegram.session' }));
    assert.ok(status({ authorized: true, user_id: '1000', name: 'Ada', session_file: '/d/s' }));
    assert.ok(!status({ session_file: '/d/s' }));

    const page = ajv.compile(tool('telegram_list_chats').outputSchema);
    assert.ok(page({
      schema_version: 1,
      chats: [{ id: 'user:2000', name: 'Bob', kind: 'user', username: null, unread_count: 2 }],
      next_cursor: null, scanned: 3, complete: true,
    }), JSON.stringify(page.errors));
    assert.ok(!page({ schema_version: 1, chats: [{ id: 'user:2000' }], scanned: 1, complete: true }));
  });
});
