#pragma once

#include <cstddef>
#include <cstdint>

#include "mtproto/tl/api/messages_Dialogs.h"
#include "service/listing/dialog_answers.h"
#include "service/tokens/cursors.h"

// How one answer of the main dialog list is judged.
namespace service {

struct MainListAnswer {
  DialogsAnswer answer;
  bool exhausted = false;
};

// The whole list (`messages.dialogs`) is exhausted; a slice is when it holds fewer dialogs than
// were asked for. The not-modified answer is an error: no cache hash is ever sent.
MainListAnswer read_main_list_answer(const mtproto::tl::Ptr<mtproto::tl::messages_Dialogs>& answer,
                                     std::int32_t page_size);

// The folder rows of an answer (the archive's own row in the main list): they take a place of
// the page but name no dialog, so they move no offset.
std::size_t folder_rows(const DialogsAnswer& answer);

// Throws when a page that did not end the list left the offset where it was, so a listing can
// never ask for the same page forever.
void check_progress(const DialogOffset& before, const DialogOffset& after, bool exhausted);

}  // namespace service
