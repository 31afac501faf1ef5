#pragma once

#include "mtproto/store/sqlite.h"

namespace mtproto::store {

// The layout version kept in `PRAGMA user_version`: 0 for a new, empty file,
// 1 once the five tables exist.
inline constexpr std::int64_t layout_version = 1;

// Brings a freshly opened database to the current layout: a file at version 0
// gets the tables and version 1 in one transaction. Any other version than 0
// or 1 is refused, so a file from an unknown build is never rewritten.
void ensure_layout(sqlite::Database& database);

}  // namespace mtproto::store
