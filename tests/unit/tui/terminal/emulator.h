#pragma once

// A tiny terminal that understands only what the frame encoder may send:
// the synchronized-update bracket, ESC[0m, ESC[H, ESC[2J, absolute cursor
// moves, complete SGRs (bold, underline, 24-bit and 256-colour) and text.
// Anything else is reported as an error. It is stricter than a real
// terminal where that shows encoder faults: cells that a real terminal would
// blank (a cleared screen, the broken half of an overwritten wide character)
// hold a poison symbol that only a later write removes, and after printing a
// symbol whose width terminals disagree on, the cursor position is unknown
// until the next explicit move.

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "mtproto/utf8.h"
#include "tui/canvas/canvas.h"
#include "tui/terminal/color.h"

namespace tui::terminal::testing {

inline constexpr std::string_view kPoison = "<poison>";

struct ScreenCell {
  std::string symbol{kPoison};
  int width = 1;
  bool bold = false;
  bool underline = false;
  // Colours as sent: 24-bit values, or palette indexes with bit 24 set.
  std::uint32_t fg = 0;
  std::uint32_t bg = 0;
  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

inline void PrintTo(const ScreenCell& cell, std::ostream* os) {
  *os << "{\"" << cell.symbol << "\" w" << cell.width << (cell.bold ? " bold" : "")
      << (cell.underline ? " underline" : "") << std::hex << " fg " << cell.fg << " bg " << cell.bg
      << std::dec << "}";
}

inline std::uint32_t sent_colour(canvas::Rgb colour, ColorMode mode) {
  if (mode == ColorMode::TrueColor) return colour.packed();
  return (1u << 24) | ansi256_index(colour);
}

// What the screen must show after the frame was drawn. The right half of a
// wide character shows the character's own style, so only its symbol and
// width are compared.
inline std::vector<ScreenCell> expected_screen(const canvas::Buffer& frame, ColorMode mode) {
  std::vector<ScreenCell> cells;
  for (const canvas::Cell& cell : frame.cells()) {
    ScreenCell screen;
    screen.symbol = cell.symbol.empty() && cell.width != 0 ? " " : cell.symbol;
    screen.width = cell.width;
    if (cell.width != 0) {
      screen.bold = cell.bold();
      screen.underline = cell.underline();
      screen.fg = sent_colour(cell.fg, mode);
      screen.bg = sent_colour(cell.bg, mode);
    }
    cells.push_back(screen);
  }
  return cells;
}

class Emulator {
 public:
  // widths: the display width of every symbol that may be written.
  explicit Emulator(std::map<std::string, int> widths) : widths_(std::move(widths)) {}

  // A resized window: every cell holds poison until written.
  void resize(int width, int height) {
    width_ = width;
    height_ = height;
    cells_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), ScreenCell{});
    cursor_.reset();
  }

  // Replays the bytes of one frame; returns the first fault found, or "".
  std::string replay(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      if (bytes[i] == '\x1b') {
        if (i + 1 >= bytes.size() || bytes[i + 1] != '[') return "ESC without [";
        std::size_t end = i + 2;
        while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
        if (end == bytes.size()) return "unterminated sequence";
        const std::string fault = control(bytes.substr(i + 2, end - i - 2), bytes[end]);
        if (!fault.empty()) return fault;
        i = end + 1;
      } else {
        const std::size_t end = std::min(bytes.find('\x1b', i), bytes.size());
        const std::string fault = text(bytes.substr(i, end - i));
        if (!fault.empty()) return fault;
        i = end;
      }
    }
    if (in_update_) return "frame ends inside the synchronized update";
    return "";
  }

  const std::vector<ScreenCell>& cells() const { return cells_; }

 private:
  static std::vector<int> numbers(std::string_view params) {
    std::vector<int> result;
    std::size_t start = 0;
    while (start <= params.size()) {
      const std::size_t end = std::min(params.find(';', start), params.size());
      result.push_back(std::stoi(std::string(params.substr(start, end - start))));
      start = end + 1;
    }
    return result;
  }

  std::string control(std::string_view params, char final_byte) {
    if (params == "?2026" && final_byte == 'h') {
      if (in_update_) return "nested synchronized update";
      in_update_ = true;
      return "";
    }
    if (params == "?2026" && final_byte == 'l') {
      if (!in_update_) return "update ended twice";
      in_update_ = false;
      return "";
    }
    if (!in_update_) return "output outside the synchronized update";
    if (final_byte == 'H') {
      if (params.empty()) {
        cursor_ = 0;
        return "";
      }
      const auto rc = numbers(params);
      if (rc.size() != 2 || rc[0] < 1 || rc[1] < 1 || rc[0] > height_ || rc[1] > width_) {
        return "bad cursor move " + std::string(params);
      }
      cursor_ = (rc[0] - 1) * width_ + (rc[1] - 1);
      return "";
    }
    if (final_byte == 'J' && params == "2") {
      cells_.assign(cells_.size(), ScreenCell{});
      return "";
    }
    if (final_byte == 'm') return sgr(params);
    return "unexpected sequence " + std::string(params) + final_byte;
  }

  std::string sgr(std::string_view params) {
    const auto n = numbers(params);
    if (n.empty() || n[0] != 0) return "SGR that does not start from a reset";
    style_ = ScreenCell{};
    for (std::size_t i = 1; i < n.size(); ++i) {
      if (n[i] == 1) {
        style_.bold = true;
      } else if (n[i] == 4) {
        style_.underline = true;
      } else if ((n[i] == 38 || n[i] == 48) && i + 1 < n.size()) {
        std::uint32_t& target = n[i] == 38 ? style_.fg : style_.bg;
        if (n[i + 1] == 2 && i + 4 < n.size()) {
          target = static_cast<std::uint32_t>(n[i + 2] | (n[i + 3] << 8) | (n[i + 4] << 16));
          i += 4;
        } else if (n[i + 1] == 5 && i + 2 < n.size()) {
          target = (1u << 24) | static_cast<std::uint32_t>(n[i + 2]);
          i += 2;
        } else {
          return "bad colour in SGR " + std::string(params);
        }
      } else {
        return "unexpected SGR " + std::string(params);
      }
    }
    return "";
  }

  // Terminals agree on the width of a single character of these ranges only.
  static bool predictable(std::string_view symbol) {
    std::optional<char32_t> c;
    if (symbol.size() == 1) {
      c = static_cast<std::uint8_t>(symbol[0]);
    } else if (symbol.size() > 1) {
      const mtproto::utf8::Decoded decoded = mtproto::utf8::decode(symbol, 0);
      if (decoded.valid && decoded.length == symbol.size()) c = decoded.code_point;
    }
    if (!c) return false;
    const std::pair<char32_t, char32_t> ranges[] = {
        {0x20, 0x7E},     {0xA0, 0x2FF},    {0x370, 0x52F},   {0x2010, 0x2027},
        {0x2030, 0x205E}, {0x2190, 0x21FF}, {0x2500, 0x25FF}, {0x2800, 0x28FF}};
    for (const auto& [low, high] : ranges) {
      if (*c >= low && *c <= high) return true;
    }
    return false;
  }

  void blank(std::size_t index) { cells_[index] = ScreenCell{}; }

  std::string text(std::string_view run) {
    if (!in_update_) return "text outside the synchronized update";
    std::size_t i = 0;
    while (i < run.size()) {
      // The longest known symbol at i.
      std::size_t length = 0;
      for (const auto& [symbol, w] : widths_) {
        if (symbol.size() > length && run.substr(i, symbol.size()) == symbol)
          length = symbol.size();
      }
      if (length == 0) return "unknown text " + std::string(run.substr(i));
      const std::string symbol(run.substr(i, length));
      i += length;
      if (!cursor_) return "text at an unknown cursor position: " + symbol;
      const std::string fault = put(symbol, widths_.at(symbol));
      if (!fault.empty()) return fault;
    }
    return "";
  }

  std::string put(const std::string& symbol, int w) {
    const int at = *cursor_;
    const int column = at % width_;
    if (w == 2 && column == width_ - 1) return "wide symbol in the last column";
    const auto i = static_cast<std::size_t>(at);
    // Overwriting half of a wide character breaks the other half.
    if (cells_[i].width == 0 && column > 0) blank(i - 1);
    if (cells_[i].width == 2 && w == 1) blank(i + 1);
    if (w == 2 && cells_[i + 1].width == 2 && column + 2 < width_) blank(i + 2);
    ScreenCell cell = style_;
    cell.symbol = symbol;
    cell.width = w;
    cells_[i] = cell;
    if (w == 2) {
      ScreenCell right_half;
      right_half.symbol.clear();
      right_half.width = 0;
      cells_[i + 1] = right_half;
    }
    if (!predictable(symbol)) {
      cursor_.reset();
    } else {
      // Auto-wrap is off: the cursor stops at the last column.
      cursor_ = at - column + std::min(column + w, width_ - 1);
    }
    return "";
  }

  std::map<std::string, int> widths_;
  int width_ = 0;
  int height_ = 0;
  std::vector<ScreenCell> cells_;
  std::optional<int> cursor_;
  ScreenCell style_;
  bool in_update_ = false;
};

}  // namespace tui::terminal::testing
