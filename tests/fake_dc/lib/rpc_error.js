// The error a handler throws to answer a request with an rpc_error.
export class RpcError extends Error {
  constructor(code, message) {
    super(`${code} ${message}`);
    this.code = code;
    this.rpcMessage = message;
  }
}
