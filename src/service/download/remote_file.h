#pragma once

#include <cstdint>

#include "mtproto/tl/api/InputFileLocation.h"
#include "mtproto/tl/api/MessageMedia.h"

namespace service {

// Where Telegram serves the bytes of a photo or document: the data center that keeps the file
// and the location that upload.getFile asks for.
struct RemoteFile {
  std::int32_t dc = 0;
  mtproto::tl::Ptr<mtproto::tl::InputFileLocation> location;
};

// The file of a message's photo or document (stickers are documents). A photo is fetched at
// its largest size, the one whose byte count its metadata announces. Throws mtproto::Error for
// other media, and for a photo whose largest size Telegram sends inside the message instead of
// serving it (a stripped preview, an outline) or that has no size at all.
RemoteFile remote_file(const mtproto::tl::MessageMedia& media);

}  // namespace service
