#pragma once

#include <cstdint>
#include <optional>

#include "models/message_records.h"
#include "mtproto/tl/api/Document.h"

namespace service::media {

// Fills kind, MIME type, file name, size, dimensions and duration of `asset` from a document
// and its attributes, and returns the document's ID. Nothing (and `asset` untouched) when
// there is no document or it is a `documentEmpty`.
std::optional<std::int64_t> document_metadata(
    const mtproto::tl::Ptr<mtproto::tl::Document>& document, models::MediaAsset& asset);

// Whether a document carries a sticker attribute; such a document is shown as a sticker.
bool is_sticker(const mtproto::tl::Ptr<mtproto::tl::Document>& document);

}  // namespace service::media
