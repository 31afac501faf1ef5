#pragma once

#include <cstdint>
#include <vector>

#include "mtproto/tl/api/Dialog.h"

namespace service {

// The first dialog of the chat with `marked_id` among `dialogs`, skipping folder entries; null
// when there is none.
const mtproto::tl::dialog* find_dialog(
    const std::vector<mtproto::tl::Ptr<mtproto::tl::Dialog>>& dialogs, std::int64_t marked_id);

}  // namespace service
