#include "tui/layout/names.h"

#include "text/trim.h"
#include "tui/text/text.h"

namespace tui::layout {

std::optional<std::string> visible_name(std::string_view name) {
  std::string shown = text::sanitize(name, true);
  if (::text::trim_unicode_whitespace(shown).empty()) return std::nullopt;
  return shown;
}

}  // namespace tui::layout
