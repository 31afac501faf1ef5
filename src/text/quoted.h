#pragma once

#include <string>
#include <string_view>

namespace text {

// `value` in double quotes with the escapes of a quoted string: the usual backslash forms
// (\0, \t, \r, \n, \", \\), other control characters (C0, DEL and C1) as \u{hex}, everything
// else as it is. Ill-formed UTF-8 is repaired first.
std::string quoted(std::string_view value);

}  // namespace text
