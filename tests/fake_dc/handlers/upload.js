// upload.getFile: chunks of the account's files, with Telegram's offset and limit
// rules, FILE_MIGRATE_X for a file kept on another data center, and access hash and
// file reference checks.
import { RpcError } from '../lib/account.js';
import { toBigInt, toBuffer } from '../lib/tl_encoder.js';

const MiB = 1024 * 1024;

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

function checkRange(offset, limit, precise) {
  const unit = precise ? 1024 : 4096;
  if (limit <= 0 || limit > MiB || limit % unit !== 0) throw new RpcError(400, 'LIMIT_INVALID');
  if (offset < 0 || offset % unit !== 0) throw new RpcError(400, 'OFFSET_INVALID');
  if (!precise && (MiB % limit !== 0 || Math.floor(offset / MiB) !== Math.floor((offset + limit - 1) / MiB))) {
    throw new RpcError(400, 'LIMIT_INVALID');
  }
}

export default {
  'upload.getFile': ({ account, dc }, { precise, location, offset, limit }) => {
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
      bytes: bytes.subarray(Math.min(start, bytes.length), Math.min(start + limit, bytes.length)),
    };
  },
};
