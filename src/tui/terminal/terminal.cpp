#include "tui/terminal/terminal.h"

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "mtproto/error.h"
#include "text/decimal.h"
#include "tui/terminal/frame.h"
#include "tui/terminal/output.h"
#include "tui/terminal/saved.h"

namespace tui::terminal {
namespace {

constexpr std::size_t kOutCapacity = 65536;

}  // namespace

Terminal::Terminal(ColorMode mode) : mode_(mode) { out_.reserve(kOutCapacity); }

Terminal::Terminal(Terminal&& other) noexcept
    : out_(std::move(other.out_)),
      previous_(std::move(other.previous_)),
      has_previous_(other.has_previous_),
      mode_(other.mode_),
      owner_(std::exchange(other.owner_, false)) {}

Terminal::~Terminal() {
  if (owner_) restore();
}

Terminal Terminal::enter(ColorMode mode) {
  if (::isatty(STDIN_FILENO) != 1 || ::isatty(STDOUT_FILENO) != 1) {
    throw mtproto::Error("vintorak tui needs an interactive terminal on stdin and stdout");
  }
  std::string settings;
  try {
    settings = run_stty({"-g"});
  } catch (...) {
    mtproto::rethrow_with_context("Cannot read terminal settings");
  }
  try {
    run_stty({"raw", "-echo"});
  } catch (...) {
    mtproto::rethrow_with_context("Cannot switch the terminal to raw mode");
  }
  save_settings(std::move(settings));
  install_fatal_error_hook();
  Terminal terminal(mode);
  // A failed write leaves terminal to be destroyed on the way out, which
  // restores the settings just saved.
  write_terminal(kEnterSequence);
  return terminal;
}

Size Terminal::size() {
  try {
    return parse_stty_size(run_stty({"size"}));
  } catch (const mtproto::Error&) {
    return kFallbackSize;
  }
}

Size parse_stty_size(std::string_view answer) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  std::optional<std::uint16_t> numbers[2];
  for (auto& number : numbers) {
    const auto start = answer.find_first_not_of(kSpace);
    if (start == std::string_view::npos) return kFallbackSize;
    answer.remove_prefix(start);
    const auto end = std::min(answer.find_first_of(kSpace), answer.size());
    number = ::text::try_parse_decimal<std::uint16_t>(answer.substr(0, end));
    answer.remove_prefix(end);
  }
  const auto& [rows, columns] = numbers;
  if (!rows || !columns || *rows == 0 || *columns == 0) return kFallbackSize;
  return Size{*columns, *rows};
}

void Terminal::draw(const canvas::Buffer& frame) {
  encode_frame(has_previous_ ? &previous_ : nullptr, frame, mode_, out_);
  // After a fatal error gave the terminal back nothing more is drawn.
  if (!write_frame(out_)) return;
  previous_.assign(frame);
  has_previous_ = true;
}

}  // namespace tui::terminal
