// The registry of request handlers: one module per group of methods, each exporting
// an object from method name to `(ctx, params) => answer`. An answer is a TL object
// (camelCase fields), true/false for Bool, or an array for a vector of objects; a
// handler refuses with `throw new RpcError(code, 'NAME')`. Add a group by importing it
// here.
import account from './account.js';
import auth from './auth.js';
import channels from './channels.js';
import contacts from './contacts.js';
import help from './help.js';
import messages from './messages.js';
import updates from './updates.js';
import upload from './upload.js';
import users from './users.js';

export const handlers = { ...account, ...auth, ...channels, ...contacts, ...help, ...messages, ...updates, ...upload, ...users };

// Requests that Telegram answers before the key is signed in; everything else gets
// 401 AUTH_KEY_UNREGISTERED on a key without a user.
const OPEN_METHODS = new Set([
  'auth.exportLoginToken',
  'auth.importLoginToken',
  'auth.importAuthorization',
  'auth.checkPassword',
  'auth.sendCode',
  'auth.signIn',
  'account.getPassword',
]);

export function requiresAuthorization(method) {
  return !(OPEN_METHODS.has(method) || method.startsWith('help.') || method.startsWith('langpack.'));
}
