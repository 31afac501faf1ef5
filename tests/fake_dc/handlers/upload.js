// upload.getFile: chunks of the account's files, with Telegram's offset and limit
// rules, FILE_MIGRATE_X for a file kept on another data center, access hash and file
// reference checks, and the chunk faults an injection rule asks for (a chunk cut
// short, or one longer than the limit).
import { RpcError } from '../lib/rpc_error.js';
import { toBigInt, toBuffer } from '../lib/tl_encoder.js';

const MiB = 1024 * 1024;
// Bytes past a file's end in a chunk made longer than asked.
const FILLER = 0xee;

function locationKey(location) {
  switch (location._) {
    case 'inputDocumentFileLocation':
      return location.thumbSize ? `document:${location.id}:${location.thumbSize}` : `document:${location.id}`;
    case 'inputPhotoFileLocation':
      return `photo:${location.id}:${location.thumbSize}`;
    default:
      throw new RpcError(400, 'LOCATION_INVALID');
  }
}

// Without `precise`: offset and limit multiples of 4 KiB, limit a divisor of 1 MiB, and
// no chunk across a 1 MiB boundary. With it: multiples of 1 KiB, limit at most 1 MiB.
function checkRange(offset, limit, precise) {
  const unit = precise ? 1024 : 4096;
  if (limit <= 0 || limit > MiB || limit % unit !== 0) throw new RpcError(400, 'LIMIT_INVALID');
  if (offset < 0 || offset % unit !== 0) throw new RpcError(400, 'OFFSET_INVALID');
  if (!precise && (MiB % limit !== 0 || Math.floor(offset / MiB) !== Math.floor((offset + limit - 1) / MiB))) {
    throw new RpcError(400, 'LIMIT_INVALID');
  }
}

function chunk(bytes, start, limit, action) {
  if (action?.extendChunk) {
    const length = limit + action.extendChunk;
    const out = Buffer.alloc(length, FILLER);
    bytes.subarray(Math.min(start, bytes.length), Math.min(start + length, bytes.length)).copy(out);
    return out;
  }
  const part = bytes.subarray(Math.min(start, bytes.length), Math.min(start + limit, bytes.length));
  return action?.cutChunk !== undefined ? part.subarray(0, action.cutChunk) : part;
}

export default {
  'upload.getFile': ({ account, dc, action }, { precise, location, offset, limit }) => {
    const start = Number(offset);
    checkRange(start, limit, precise);
    const found = account.fileContent(locationKey(location));
    if (!found) throw new RpcError(400, 'FILE_ID_INVALID');
    const { file, bytes } = found;
    if (file.access_hash !== undefined && toBigInt(file.access_hash) !== location.accessHash) throw new RpcError(400, 'FILE_ID_INVALID');
    if (file.file_reference !== undefined && !toBuffer(file.file_reference).equals(location.fileReference)) {
      throw new RpcError(400, 'FILE_REFERENCE_EXPIRED');
    }
    const fileDc = file.dc ?? account.homeDc;
    if (fileDc !== dc.id) throw new RpcError(303, `FILE_MIGRATE_${fileDc}`);
    return {
      _: 'upload.file',
      type: { _: location._ === 'inputPhotoFileLocation' ? 'storage.fileJpeg' : 'storage.filePartial' },
      mtime: 0,
      bytes: chunk(bytes, start, limit, action),
    };
  },
};
