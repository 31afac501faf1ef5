#include "tui/layout/names.h"

#include "text/trim.h"
#include "tui/text/text.h"

namespace tui::layout {

std::string shown_name(std::string_view name, std::string_view fallback) {
  std::string shown = text::sanitize(name, true);
  if (::text::trim_unicode_whitespace(shown).empty()) return std::string(fallback);
  return shown;
}

}  // namespace tui::layout
